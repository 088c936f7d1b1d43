// Writes 16-bit PCM into a WAV file as it comes, the sizes in its header filled in when it is closed.
// What the samples are is the sound device's.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

namespace engine {

/// One WAV file of interleaved 16-bit samples.
class WavWriter {
 public:
  WavWriter() = default;
  ~WavWriter();
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  /// Creates (or replaces) `path`; false with the reason in `error`.
  bool Open(const std::string& path, int sampleRate, int channels, std::string& error);
  /// Appends interleaved samples.
  void Write(std::span<const int16_t> samples);
  /// Fills in the header's sizes and closes the file; false when any write failed.
  bool Close();
  bool IsOpen() const { return file_ != nullptr; }

 private:
  std::FILE* file_ = nullptr;
  uint64_t dataBytes_ = 0;
  int sampleRate_ = 0;
  int channels_ = 0;
  bool failed_ = false;
};

}  // namespace engine
