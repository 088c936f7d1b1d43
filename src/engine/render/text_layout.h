// Lays out a label's lines (split at '\n') in its screen box by the font's metrics and the alignment,
// producing glyph quads in screen pixels. Fonts are the font's; drawing the quads is the GL renderer's.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/math/math.h"
#include "engine/ui/rect.h"
#include "engine/ui/text.h"

namespace engine {

class Font;

/// One glyph to draw: a screen box (pixels, origin bottom-left) and its box in the atlas (pixels, top-down).
struct GlyphQuad {
  Vec2 min{0, 0};
  Vec2 max{0, 0};
  Vec2 atlasMin{0, 0};
  Vec2 atlasMax{0, 0};
};

/// One laid-out line: where its pen starts, its baseline and its advance width.
struct TextLine {
  std::string_view text;
  float left = 0;
  float baseline = 0;
  float width = 0;
};

/// Text placement by font metrics. Lines do not wrap; text wider than its box runs over both sides as
/// its alignment puts it.
class TextLayout {
 public:
  explicit TextLayout(const Font& font) : font_(font) {}

  /// The advance width of one line (no line breaks) at `fontSize` pixels, kerning included.
  float LineWidth(std::string_view line, float fontSize) const;
  /// The distance between two baselines at `fontSize` pixels.
  float LineHeight(float fontSize) const;
  /// Places every line of `text` in `box` and appends one quad per visible glyph to `quads` (cleared
  /// first); the lines go to `lines` when given.
  void Layout(std::string_view text, float fontSize, const ScreenBox& box, TextAlignment alignment,
              std::vector<GlyphQuad>& quads, std::vector<TextLine>* lines = nullptr) const;

  /// Decodes one UTF-8 code point at `i` and moves past it; malformed bytes read as '?'.
  static uint32_t NextCodepoint(std::string_view s, std::size_t& i);

 private:
  const Font& font_;
};

}  // namespace engine
