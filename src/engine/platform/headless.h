// The headless sides of the window, the drawing and the sound device: tests and the simulator run on them.
// They keep the same contracts: a 540x960 screen, input only from scripts, frames counted, silence.
#pragma once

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

/// Plays nothing.
class HeadlessAudio final : public AudioDevice {
 public:
  bool Audible() const override { return false; }
};

}  // namespace engine
