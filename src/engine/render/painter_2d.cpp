// Turns rectangles, glyph quads and lines into 2D triangles with the data the shader needs per shape.
// The shader itself and the upload are in the GL renderer.
#include "engine/render/painter_2d.h"

namespace engine {

namespace {

Vec4 Rgba(Color c) { return {c.r, c.g, c.b, c.a}; }

}  // namespace

void Painter2D::Quad(const PaintVertex& a, const PaintVertex& b, const PaintVertex& c, const PaintVertex& d) {
  vertices_.insert(vertices_.end(), {a, b, c, a, c, d});
}

void Painter2D::RoundedRect(const ScreenBox& box, Color color, float cornerRadius) {
  const Vec2 half = box.Size() * 0.5f;
  if (!(half.x > 0 && half.y > 0) || color.a <= 0) return;
  const float radius = Clamp(cornerRadius, 0, std::min(half.x, half.y));
  const Vec4 shape{half.x, half.y, radius, static_cast<float>(PaintMode::RoundedRect)};
  const Vec4 rgba = Rgba(color);
  auto corner = [&](float sx, float sy) {
    return PaintVertex{
        box.Center() + Vec2(sx * half.x, sy * half.y), {sx * half.x, sy * half.y}, shape, rgba};
  };
  Quad(corner(-1, -1), corner(1, -1), corner(1, 1), corner(-1, 1));
}

void Painter2D::Disc(Vec2 center, float radius, Color color) {
  RoundedRect(ScreenBox{center - Vec2(radius), center + Vec2(radius)}, color, radius);
}

void Painter2D::Glyphs(const std::vector<GlyphQuad>& quads, Vec2 atlasSize, Color color) {
  if (color.a <= 0) return;
  const Vec4 shape{0, 0, 0, static_cast<float>(PaintMode::Glyph)};
  const Vec4 rgba = Rgba(color);
  for (const GlyphQuad& q : quads) {
    const Vec2 uv0 = q.atlasMin / atlasSize, uv1 = q.atlasMax / atlasSize;
    // The atlas is top-down, the screen bottom-up: the glyph's bottom edge samples the atlas's larger v.
    Quad({{q.min.x, q.min.y}, {uv0.x, uv1.y}, shape, rgba}, {{q.max.x, q.min.y}, {uv1.x, uv1.y}, shape, rgba},
         {{q.max.x, q.max.y}, {uv1.x, uv0.y}, shape, rgba},
         {{q.min.x, q.max.y}, {uv0.x, uv0.y}, shape, rgba});
  }
}

void Painter2D::Line(Vec2 a, Vec2 b, float width, Color color) {
  const Vec2 along = b - a;
  const float length = glm::length(along);
  if (length < 1e-4f || color.a <= 0) return;
  const Vec2 side = Vec2(-along.y, along.x) / length * (width / 2);
  const Vec4 shape{0, 0, 0, static_cast<float>(PaintMode::Solid)};
  const Vec4 rgba = Rgba(color);
  Quad({a - side, {}, shape, rgba}, {b - side, {}, shape, rgba}, {b + side, {}, shape, rgba},
       {a + side, {}, shape, rgba});
}

}  // namespace engine
