// Screen-space geometry for the user interface and the debug overlay: rounded rectangles, glyphs and thick
// lines as vertices in pixels, drawn later in one call. Layout is the UI's and the text layout's.
#pragma once

#include <vector>

#include "engine/core/debug_draw.h"
#include "engine/math/math.h"
#include "engine/render/text_layout.h"
#include "engine/ui/rect.h"

namespace engine {

/// How the fragment shader fills a vertex's shape.
enum class PaintMode : uint8_t { RoundedRect = 0, Glyph = 1, Solid = 2 };

/// One vertex of the 2D pass.
struct PaintVertex {
  Vec2 position;  ///< screen pixels, origin bottom-left
  Vec2 uv;        ///< glyphs: atlas coordinates 0..1; rectangles: offset from the centre in pixels
  Vec4 shape;     ///< rectangles: half width, half height, corner radius; w: the PaintMode
  Vec4 color;
};

/// Collects 2D triangles in drawing order.
class Painter2D {
 public:
  void Clear() { vertices_.clear(); }
  /// A filled rectangle with rounded corners (the radius is limited to half the shorter side).
  void RoundedRect(const ScreenBox& box, Color color, float cornerRadius);
  /// A filled disc.
  void Disc(Vec2 center, float radius, Color color);
  /// The glyphs of a laid-out label; atlas boxes are divided by the atlas size.
  void Glyphs(const std::vector<GlyphQuad>& quads, Vec2 atlasSize, Color color);
  /// A line `width` pixels thick from a to b.
  void Line(Vec2 a, Vec2 b, float width, Color color);

  const std::vector<PaintVertex>& Vertices() const { return vertices_; }

 private:
  void Quad(const PaintVertex& a, const PaintVertex& b, const PaintVertex& c, const PaintVertex& d);

  std::vector<PaintVertex> vertices_;
};

}  // namespace engine
