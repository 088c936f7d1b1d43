// Draws a world with OpenGL 3.3 core (or GLES 3.0): the sky, the scene's batches from the main camera,
// the debug overlay and the user-interface canvas, once per frame. The window and its context are the SDL
// window's; what is in a frame is the frame builder's (from the draw list, the UI and the gizmos).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/renderer.h"
#include "engine/render/frame_builder.h"

namespace engine {

class Font;

/// The real drawing side. Construct it with the GL context current; it stays bound to that context.
class GlRenderer final : public Renderer {
 public:
  GlRenderer();
  ~GlRenderer() override;
  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;

  /// False when the shaders or the font could not be set up; Error() says why and Draw only counts.
  bool Ok() const { return error_.empty(); }
  const std::string& Error() const { return error_; }

  /// When drawing: sky, scene from Camera::Main (sky only without a camera), overlay if enabled, UI,
  /// at the window's drawable size. Leaves the picture in the back buffer for the window to present.
  void Draw(World& world) override;
  unsigned long FramesDrawn() const override { return frames_; }
  /// Draw calls of the last frame.
  int DrawCalls() const { return drawCalls_; }
  /// Instanced batches of the last frame's scene.
  std::size_t Batches() const { return frame_ ? frame_->Scene().Batches().size() : 0; }
  /// What the last frame drew, worked out before GL (null when the renderer did not start).
  const FrameBuilder* Frame() const { return frame_.get(); }

  /// Reads the last frame back, rows bottom-up, alpha 255; false before the first frame.
  bool ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height);
  /// Blocks until the GPU has carried out everything submitted (benchmarks keep the queue short with it).
  void WaitIdle() const;
  /// Turns the debug overlay (the gizmos: paths, handles, radii) on or off.
  void SetOverlayEnabled(bool enabled) { overlay_ = enabled; }
  bool OverlayEnabled() const { return overlay_; }

 private:
  struct Gpu;

  void DrawSky();
  void DrawScene();
  void DrawPainter(Vec2 screen);

  std::unique_ptr<Gpu> gpu_;
  std::string error_;
  const Font* font_ = nullptr;
  std::unique_ptr<FrameBuilder> frame_;
  unsigned long frames_ = 0;
  int drawCalls_ = 0;
  int width_ = 0;
  int height_ = 0;
  bool overlay_ = false;
};

}  // namespace engine
