// Line splitting, alignment and glyph placement from the font's advances, kerning and vertical metrics.
// The atlas boxes come from the font; nothing here touches the GPU.
#include "engine/render/text_layout.h"

#include "engine/render/font.h"

namespace engine {

// Needs `i` below `s.size()`. Each path moves `i` on by at least one byte, which is what ends the
// loops in LineWidth and Layout.
uint32_t TextLayout::NextCodepoint(std::string_view s, std::size_t& i) {
  const auto byte = [&](std::size_t k) { return static_cast<uint8_t>(s[k]); };
  const uint8_t b0 = byte(i);
  int extra = 0;
  uint32_t cp = 0;
  if (b0 < 0x80) {
    ++i;
    return b0;
  } else if ((b0 & 0xE0) == 0xC0) {
    extra = 1, cp = b0 & 0x1Fu;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2, cp = b0 & 0x0Fu;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3, cp = b0 & 0x07u;
  } else {
    ++i;
    return '?';
  }
  // A three-byte lead at index 4 of a 6-byte string gives 4 + 2 >= 6, so the whole remainder
  // becomes one '?'.
  if (i + static_cast<std::size_t>(extra) >= s.size()) {  // cut off at the end
    i = s.size();
    return '?';
  }
  for (int k = 1; k <= extra; ++k) {
    const uint8_t b = byte(i + static_cast<std::size_t>(k));
    // Only the lead byte is given up, so the byte that broke the sequence is decoded by the next
    // call: E2 41 42 reads as '?', 'A', 'B'.
    if ((b & 0xC0) != 0x80) {
      ++i;
      return '?';
    }
    // Each further byte adds six bits: C3 A9 gives 0x03, then 0x03 << 6 | 0x29 = 0xE9.
    cp = (cp << 6) | (b & 0x3Fu);
  }
  i += static_cast<std::size_t>(extra) + 1;
  return cp;
}

float TextLayout::LineWidth(std::string_view line, float fontSize) const {
  float units = 0;
  uint32_t prev = 0;
  for (std::size_t i = 0; i < line.size();) {
    const uint32_t cp = NextCodepoint(line, i);
    // Zero stands for no glyph before this one, so a line's first glyph gets no kerning.
    if (prev) units += font_.Kerning(prev, cp);
    units += font_.Advance(cp);
    prev = cp;
  }
  return units * font_.Scale(fontSize);
}

float TextLayout::LineHeight(float fontSize) const {
  return (font_.Ascent() - font_.Descent() + font_.LineGap()) * font_.Scale(fontSize);
}

void TextLayout::Layout(std::string_view text, float fontSize, const ScreenBox& box, TextAlignment alignment,
                        std::vector<GlyphQuad>& quads, std::vector<TextLine>* lines) const {
  quads.clear();
  if (lines) lines->clear();
  // Comes after the clearing, so a size of zero or less leaves both outputs empty rather than
  // stale.
  if (fontSize <= 0) return;
  const float scale = font_.Scale(fontSize);
  const float ascent = font_.Ascent() * scale;
  const float lineHeight = LineHeight(fontSize);
  const float textHeight = (font_.Ascent() - font_.Descent()) * scale;

  // Counts as the loop below does: empty text is one line, and a final '\n' opens another, empty
  // one.
  std::size_t count = 1;
  for (char c : text) count += c == '\n';
  // The block runs from the first line's ascent to the last line's descent.
  const float blockHeight = textHeight + lineHeight * static_cast<float>(count - 1);
  // Relies on the enumerators running in rows of three: value 5 is column 2, row 1, so middle
  // right.
  const int column = static_cast<int>(alignment) % 3;  // left, centre, right
  const int row = static_cast<int>(alignment) / 3;     // upper, middle, lower
  float top = box.max.y;
  // In a box from 0 to 100, a block 40 high has its top at 70 here and at 40 for the lower row.
  if (row == 1) top = (box.min.y + box.max.y + blockHeight) / 2;
  if (row == 2) top = box.min.y + blockHeight;

  // Glyph offsets are scaled from the bake size, unlike advances and kerning, which use `scale`.
  // At size 24 from a bake size of 48, offsets halve.
  const float glyphScale = fontSize / font_.BakeSize();
  float baseline = top - ascent;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view line = text.substr(start, end - start);
    const float width = LineWidth(line, fontSize);
    float pen = box.min.x;
    if (column == 1) pen = (box.min.x + box.max.x - width) / 2;
    if (column == 2) pen = box.max.x - width;
    // The stored line is a view into the caller's `text`, valid only as long as that is.
    if (lines) lines->push_back({line, pen, baseline, width});

    uint32_t prev = 0;
    for (std::size_t i = 0; i < line.size();) {
      const uint32_t cp = NextCodepoint(line, i);
      if (prev) pen += font_.Kerning(prev, cp) * scale;
      const AtlasGlyph& g = font_.Glyph(cp);
      // A glyph with an empty atlas box gets no quad, but the pen below still advances past it.
      if (g.atlasMax.x > g.atlasMin.x && g.atlasMax.y > g.atlasMin.y) {
        GlyphQuad q;
        // Font offsets grow downwards; the screen grows upwards.
        q.min = {pen + g.offsetMin.x * glyphScale, baseline - g.offsetMax.y * glyphScale};
        q.max = {pen + g.offsetMax.x * glyphScale, baseline - g.offsetMin.y * glyphScale};
        q.atlasMin = g.atlasMin;
        q.atlasMax = g.atlasMax;
        quads.push_back(q);
      }
      pen += font_.Advance(cp) * scale;
      prev = cp;
    }
    // After a final '\n', `end` is still below the size, so one more round places the empty last
    // line.
    if (end >= text.size()) break;
    start = end + 1;
    baseline -= lineHeight;
  }
}

}  // namespace engine
