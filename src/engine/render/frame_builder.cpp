// The frame's content in drawing order: surroundings and camera, the scene's batches, then the overlay and
// the user interface as screen-space geometry. Nothing here calls GL; the GL renderer draws what is built.
#include "engine/render/frame_builder.h"

#include <cmath>

#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/font.h"

namespace engine {

FrameBuilder::FrameBuilder(const Font& font) : font_(font), text_(font) {}

void FrameBuilder::Build(World& world, Vec2 screen, bool overlay) {
  env_ = Environment::Of(world);
  camera_ = Camera::Main(world);
  viewProj_ = Mat4(1);
  list_.Clear();
  if (camera_) {
    viewProj_ = camera_->ProjectionMatrix(screen) * camera_->ViewMatrix();
    const Transform& eye = camera_->transform();
    list_.Collect(world, eye.Position(), eye.Forward());
  }
  painter_.Clear();
  if (overlay && camera_) PaintOverlay(world, screen);
  PaintUi(world);
}

void FrameBuilder::PaintOverlay(World& world, Vec2 screen) {
  world.CollectGizmos();
  const DebugDraw& dd = world.debugDraw();
  const Mat4& viewProj = viewProj_;
  const float nearW = camera_->nearClipPlane;
  auto toPixels = [&](Vec4 clip) { return (Vec2(clip) / clip.w * 0.5f + 0.5f) * screen; };
  // Clipped against the near plane in clip space, so lines that pass behind the camera do not flip.
  auto line = [&](Vec3 a, Vec3 b, Color color) {
    Vec4 ca = viewProj * Vec4(a, 1), cb = viewProj * Vec4(b, 1);
    if (ca.w < nearW && cb.w < nearW) return;
    if (ca.w < nearW) ca = glm::mix(ca, cb, (nearW - ca.w) / (cb.w - ca.w));
    if (cb.w < nearW) cb = glm::mix(cb, ca, (nearW - cb.w) / (ca.w - cb.w));
    painter_.Line(toPixels(ca), toPixels(cb), 2, color);
  };
  for (const DebugDraw::Line& l : dd.Lines()) line(l.from, l.to, l.color);
  const float pixelsPerUnit = screen.y / 2 / std::tan(camera_->fieldOfView * kDegToRad / 2);
  for (const DebugDraw::Sphere& s : dd.Spheres()) {
    if (s.wire) {
      // Three great circles read as a sphere from any side.
      constexpr int kSegments = 24;
      for (int axis = 0; axis < 3; ++axis) {
        for (int i = 0; i < kSegments; ++i) {
          auto at = [&](int k) {
            const float angle = 2 * 3.14159265f * static_cast<float>(k) / kSegments;
            const float c = std::cos(angle) * s.radius, d = std::sin(angle) * s.radius;
            if (axis == 0) return s.center + Vec3(0, c, d);
            if (axis == 1) return s.center + Vec3(c, 0, d);
            return s.center + Vec3(c, d, 0);
          };
          line(at(i), at(i + 1), s.color);
        }
      }
      continue;
    }
    const Vec4 clip = viewProj * Vec4(s.center, 1);
    if (clip.w < nearW) continue;
    painter_.Disc(toPixels(clip), s.radius * pixelsPerUnit / clip.w, s.color);
  }
}

void FrameBuilder::PaintUi(World& world) {
  CollectUiDrawList(world, ui_);
  const Vec2 atlasSize(static_cast<float>(font_.AtlasWidth()), static_cast<float>(font_.AtlasHeight()));
  for (const UiDrawItem& item : ui_) {
    if (item.kind == UiDrawItem::Kind::Rectangle) {
      painter_.RoundedRect(item.box, item.color, item.cornerRadius);
    } else if (!item.text.empty()) {
      painter_.Glyphs(text_.Glyphs(item.source, item.row, item.text, item.fontSize, item.box, item.alignment),
                      atlasSize, item.color);
    }
  }
  text_.EndFrame();
}

}  // namespace engine
