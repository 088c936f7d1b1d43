// The real sound device on OpenAL Soft: a pool of voices with an EFX low-pass each, the listener at the game
// camera, and either the system's output device or the loopback device that renders into memory.
// What plays and when is the sources' and the game's; writing rendered samples to a file is WavWriter's.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/audio_device.h"

namespace engine {

/// OpenAL Soft behind the sound device's interface.
class OpenAlAudio final : public AudioDevice {
 public:
  /// Voices that may play at once; a one-shot on a full pool takes the voice that started first.
  static constexpr int kVoices = 32;
  /// The loopback device's format: 48 kHz, stereo, 16-bit.
  static constexpr int kLoopbackRate = 48000;

  /// The system's default output; null with the reason in `error` when there is none (the game is then
  /// silent, never stopped).
  static std::unique_ptr<OpenAlAudio> OpenDefault(std::string& error);
  /// The loopback device: nothing is heard, and each frame renders its real time's worth of samples, which
  /// go to the sink (see SetSink) or are kept (see Rendered).
  static std::unique_ptr<OpenAlAudio> OpenLoopback(std::string& error);
  ~OpenAlAudio() override;

  bool Audible() const override { return true; }
  void PlayOneShot(uint64_t source, std::shared_ptr<const SoundClip> clip,
                   const VoiceSettings& settings) override;
  bool MoveSource(uint64_t source, Vec3 position) override;
  void ReleaseSource(uint64_t source) override;
  void EndFrame(World& world) override;

  /// Loopback: renders `frames` sample frames now (as EndFrame does for a frame's real time).
  void Render(int frames);
  /// Loopback: interleaved left/right samples go to `sink` as they are rendered instead of being kept.
  void SetSink(std::function<void(std::span<const int16_t>)> sink) { sink_ = std::move(sink); }
  /// Loopback: every sample rendered so far (without a sink), interleaved left, right.
  const std::vector<int16_t>& Rendered() const { return rendered_; }
  /// The source each busy voice plays for, by voice (0 for a free voice).
  std::vector<uint64_t> VoiceSources() const;
  /// Whether the EFX low-pass is available (without it the cutoffs do nothing).
  bool HasLowPass() const { return efx_; }

 private:
  struct Voice;
  struct Api;
  OpenAlAudio();
  bool Init(bool loopback, std::string& error);
  void MakeCurrent() const;
  unsigned BufferFor(const std::shared_ptr<const SoundClip>& clip);
  void ApplyMixer(Voice& v);
  void Place(Voice& v, Vec3 position);
  void FreeEnded();

  void* device_ = nullptr;   // ALCdevice*
  void* context_ = nullptr;  // ALCcontext*
  bool loopback_ = false;
  bool efx_ = false;
  std::unique_ptr<Api> api_;
  std::vector<Voice> voices_;
  // Uploaded clips: the clip is kept alive as long as its buffer.
  std::vector<std::pair<std::shared_ptr<const SoundClip>, unsigned>> buffers_;
  uint64_t starts_ = 0;  // counts one-shots: a voice's start number orders the pool's stealing
  uint64_t mixerSerial_ = 0;
  double pendingFrames_ = 0;  // the fraction of a sample frame a frame's real time left over
  std::vector<int16_t> scratch_;
  std::vector<int16_t> rendered_;
  std::function<void(std::span<const int16_t>)> sink_;
};

}  // namespace engine
