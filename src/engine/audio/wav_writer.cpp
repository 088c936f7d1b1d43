// The RIFF/WAVE header of a PCM file and the streamed samples, little-endian on every machine.
// Rendering them is the sound device's.
#include "engine/audio/wav_writer.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <limits>
#include <vector>

namespace engine {

namespace {

void Put16(unsigned char* p, uint32_t v) {
  p[0] = static_cast<unsigned char>(v & 0xff);
  p[1] = static_cast<unsigned char>((v >> 8) & 0xff);
}
void Put32(unsigned char* p, uint32_t v) {
  Put16(p, v & 0xffff);
  Put16(p + 2, v >> 16);
}

constexpr std::size_t kHeaderBytes = 44;

std::array<unsigned char, kHeaderBytes> Header(int sampleRate, int channels, uint32_t dataBytes) {
  std::array<unsigned char, kHeaderBytes> h{};
  std::memcpy(h.data(), "RIFF", 4);
  Put32(h.data() + 4, 36 + dataBytes);
  std::memcpy(h.data() + 8, "WAVEfmt ", 8);
  Put32(h.data() + 16, 16);  // the size of the format chunk
  Put16(h.data() + 20, 1);   // PCM
  Put16(h.data() + 22, static_cast<uint32_t>(channels));
  Put32(h.data() + 24, static_cast<uint32_t>(sampleRate));
  Put32(h.data() + 28, static_cast<uint32_t>(sampleRate * channels * 2));
  Put16(h.data() + 32, static_cast<uint32_t>(channels * 2));
  Put16(h.data() + 34, 16);
  std::memcpy(h.data() + 36, "data", 4);
  Put32(h.data() + 40, dataBytes);
  return h;
}

}  // namespace

WavWriter::~WavWriter() { Close(); }

bool WavWriter::Open(const std::string& path, int sampleRate, int channels, std::string& error) {
  Close();
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) {
    error = std::strerror(errno);
    return false;
  }
  dataBytes_ = 0;
  failed_ = false;
  // A header with sizes of 0 now; Close writes the real ones. The format fields go in at once so that a
  // run cut short still leaves a file that says what it holds.
  const auto h = Header(sampleRate, channels, 0);
  failed_ = std::fwrite(h.data(), 1, h.size(), file_) != h.size();
  sampleRate_ = sampleRate;
  channels_ = channels;
  return true;
}

void WavWriter::Write(std::span<const int16_t> samples) {
  if (!file_ || samples.empty()) return;
  std::vector<unsigned char> bytes(samples.size() * 2);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    Put16(bytes.data() + 2 * i, static_cast<uint16_t>(samples[i]));
  }
  failed_ = std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size() || failed_;
  dataBytes_ += bytes.size();
}

bool WavWriter::Close() {
  if (!file_) return !failed_;
  // A WAV file's sizes are 32-bit: a run past 4 GiB keeps playing to the end of what fits.
  const uint64_t most = std::numeric_limits<uint32_t>::max() - 36;
  const auto h = Header(sampleRate_, channels_, static_cast<uint32_t>(std::min(dataBytes_, most)));
  if (std::fseek(file_, 0, SEEK_SET) != 0 || std::fwrite(h.data(), 1, h.size(), file_) != h.size()) {
    failed_ = true;
  }
  if (std::fclose(file_) != 0) failed_ = true;
  file_ = nullptr;
  return !failed_;
}

}  // namespace engine
