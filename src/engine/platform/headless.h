// The headless sides of the window, the drawing and the sound device: tests and the simulator run on them.
// They keep the same contracts: a 540x960 screen, input only from scripts, frames counted, silence with
// every play recorded.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/audio_device.h"
#include "engine/core/renderer.h"
#include "engine/core/window.h"

namespace engine {

/// A screen of fixed size with no events of its own.
class HeadlessWindow final : public Window {
 public:
  explicit HeadlessWindow(Vec2 size = {540, 960}) : size_(size) {}
  Vec2 Size() const override { return size_; }
  void Poll(Input&) override {}
  bool CloseRequested() const override { return false; }

 private:
  Vec2 size_;
};

/// Draws nothing; counts frames.
class HeadlessRenderer final : public Renderer {
 public:
  void Draw(World&) override { ++frames_; }
  unsigned long FramesDrawn() const override { return frames_; }

 private:
  unsigned long frames_ = 0;
};

/// Plays nothing, but records every play: which source, which clip, with what settings, in which frame.
class HeadlessAudio final : public AudioDevice {
 public:
  /// One recorded one-shot.
  struct Play {
    uint64_t source = 0;
    std::string clip;
    VoiceSettings settings;
    uint64_t frame = 0;  ///< the frame in which it was asked for
  };

  /// Room for a long run's plays from the start, so that recording one in play allocates nothing.
  HeadlessAudio() { plays_.reserve(1024); }

  bool Audible() const override { return false; }
  void PlayOneShot(uint64_t source, std::shared_ptr<const SoundClip> clip,
                   const VoiceSettings& settings) override;
  bool MoveSource(uint64_t, Vec3) override { return false; }
  void ReleaseSource(uint64_t) override {}
  void EndFrame(World& world) override;

  /// Every play so far, in order.
  const std::vector<Play>& Plays() const { return plays_; }

 private:
  std::vector<Play> plays_;
  uint64_t frame_ = 0;  // the last frame that ended
};

}  // namespace engine
