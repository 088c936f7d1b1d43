// Everything the renderer works out for a frame before it talks to GL: the surroundings, the main camera and
// its matrices, the scene's batches, and the overlay and the user interface as 2D geometry, their labels laid
// out only when they change. Members come from the world's lists (RenderLists, the canvases); uploading and
// drawing are the GL renderer's.
#pragma once

#include <vector>

#include "engine/math/math.h"
#include "engine/render/draw_list.h"
#include "engine/render/painter_2d.h"
#include "engine/render/render_settings.h"
#include "engine/render/text_cache.h"
#include "engine/ui/ui_input.h"

namespace engine {

class Camera;
class Font;
class World;

/// One frame's content, rebuilt each frame into storage that is kept.
class FrameBuilder {
 public:
  explicit FrameBuilder(const Font& font);

  /// Works out the frame of `world` for a screen of `screen` pixels, with the debug overlay (the gizmos)
  /// under the user interface when `overlay` is set.
  void Build(World& world, Vec2 screen, bool overlay);

  /// The frame's light and air.
  const Environment& Surroundings() const { return env_; }
  /// The camera that draws the scene (Camera::Main), or null; the scene is empty without one.
  const Camera* MainCamera() const { return camera_; }
  /// World to clip space for the main camera (identity without one).
  const Mat4& ViewProjection() const { return viewProj_; }
  /// The scene's batches, arranged for the main camera.
  const DrawList& Scene() const { return list_; }
  /// The overlay and the user interface, in drawing order.
  const Painter2D& Painter() const { return painter_; }
  /// The user interface's items this frame.
  const std::vector<UiDrawItem>& UiItems() const { return ui_; }
  /// The labels' glyphs, kept between frames.
  const TextCache& Labels() const { return text_; }

 private:
  void PaintOverlay(World& world, Vec2 screen);
  void PaintUi(World& world);

  const Font& font_;
  Environment env_;
  const Camera* camera_ = nullptr;
  Mat4 viewProj_{1};
  DrawList list_;
  Painter2D painter_;
  std::vector<UiDrawItem> ui_;
  TextCache text_;
};

}  // namespace engine
