// Text layout from the DejaVu metrics: line widths with kerning, line breaks, the nine alignments in a
// box, and UTF-8 decoding. Needs only the font file, no GL.
#include "engine/render/text_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/font.h"

namespace {

using engine::Font;
using engine::GlyphQuad;
using engine::ScreenBox;
using engine::TextAlignment;
using engine::TextLayout;
using engine::TextLine;

// The tests lay out text with the default font and compare widths, lines and glyph quads with
// values worked out from the font's own metrics. When there is no font, SetUp skips the test, so
// the bodies can dereference font_ without checking. The decoding test needs no font and therefore
// stays outside the fixture.
class TextLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    font_ = Font::Default();
    if (!font_) GTEST_SKIP() << "no font at " << engine::kDefaultFontPath;
  }
  const Font* font_ = nullptr;
};

TEST_F(TextLayoutTest, WidthIsTheScaledSumOfAdvancesAndKerning) {
  const TextLayout layout(*font_);
  const float scale = font_->Scale(64);
  // Kerning belongs to the pair, so two letters add two advances but one kerning value. The sum is
  // in font units until the scale for size 64 is applied.
  const float expected = (font_->Advance('A') + font_->Kerning('A', 'V') + font_->Advance('V')) * scale;
  EXPECT_NEAR(layout.LineWidth("AV", 64), expected, 1e-3f);
  // Kerning pulls this pair together in DejaVu, so the pair is narrower than its letters apart.
  EXPECT_LT(layout.LineWidth("AV", 64), layout.LineWidth("A", 64) + layout.LineWidth("V", 64));
  // Widths scale with the size.
  EXPECT_NEAR(layout.LineWidth("LEVEL 1", 128), 2 * layout.LineWidth("LEVEL 1", 64), 1e-3f);
  EXPECT_EQ(layout.LineWidth("", 64), 0);
}

TEST_F(TextLayoutTest, LinesSplitAtLineBreaksOnly) {
  const TextLayout layout(*font_);
  const ScreenBox box{{0, 0}, {400, 300}};
  std::vector<GlyphQuad> quads;
  std::vector<TextLine> lines;
  // Each break opens a new line even when nothing follows it: "END\n" gives two lines, the second
  // empty, and "A\n\nB" gives three.
  const struct {
    const char* text;
    std::vector<std::string> lines;
  } cases[] = {
      {"ONE", {"ONE"}},
      {"ONE\nTWO", {"ONE", "TWO"}},
      {"A\n\nB", {"A", "", "B"}},
      {"END\n", {"END", ""}},
      {"a very long line that does not fit in the box stays one line",
       {"a very long line that does not fit in the box stays one line"}},
  };
  for (const auto& c : cases) {
    // Both vectors are reused from case to case, so Layout has to replace their contents. If it
    // appended, the size check below would fail from the second case on.
    layout.Layout(c.text, 32, box, TextAlignment::upperLeft, quads, &lines);
    ASSERT_EQ(lines.size(), c.lines.size()) << c.text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i].text, c.lines[i]) << c.text;
      EXPECT_NEAR(lines[i].width, layout.LineWidth(c.lines[i], 32), 1e-3f) << c.text;
      if (i > 0) {
        // Screen y grows upwards, so the earlier line has the larger baseline.
        EXPECT_NEAR(lines[i - 1].baseline - lines[i].baseline, layout.LineHeight(32), 1e-3f) << c.text;
      }
    }
  }
}

TEST_F(TextLayoutTest, OneQuadPerVisibleGlyph) {
  const TextLayout layout(*font_);
  std::vector<GlyphQuad> quads;
  layout.Layout("LEVEL 1", 64, {{0, 0}, {440, 100}}, TextAlignment::middleCenter, quads);
  EXPECT_EQ(quads.size(), 6u);  // the space has no ink
  // Each quad must have a positive width and height, neither collapsed nor flipped.
  for (const GlyphQuad& q : quads) {
    EXPECT_LT(q.min.x, q.max.x);
    EXPECT_LT(q.min.y, q.max.y);
  }
}

TEST_F(TextLayoutTest, AlignmentPlacesTheBlockInTheBox) {
  const TextLayout layout(*font_);
  const ScreenBox box{{100, 200}, {500, 400}};
  const float size = 40;
  const float scale = font_->Scale(size);
  const float ascent = font_->Ascent() * scale, descent = font_->Descent() * scale;
  const float lineHeight = layout.LineHeight(size);
  const std::string text = "Top line\nBottom";
  const float w0 = layout.LineWidth("Top line", size), w1 = layout.LineWidth("Bottom", size);
  // The block runs from the ascent of the first line to the descent of the last. Descent is
  // negative below the baseline, hence the subtraction, and the second line adds one line height.
  const float blockHeight = ascent - descent + lineHeight;

  // Lines are aligned one by one: centred, each starts at 300 minus half its own width. In the
  // lower row the top is 200 plus the block height, which puts the last line's descent on the
  // bottom edge of the box.
  struct Case {
    TextAlignment alignment;
    float left0, left1;  // pen start of each line
    float top;           // where the block's ascent line sits
  };
  // The middle of the box: (100 + 500) / 2 across and (200 + 400) / 2 up.
  const float cx = 300, cy = 300;
  const Case cases[] = {
      {TextAlignment::upperLeft, 100, 100, 400},
      {TextAlignment::upperCenter, cx - w0 / 2, cx - w1 / 2, 400},
      {TextAlignment::upperRight, 500 - w0, 500 - w1, 400},
      {TextAlignment::middleLeft, 100, 100, cy + blockHeight / 2},
      {TextAlignment::middleCenter, cx - w0 / 2, cx - w1 / 2, cy + blockHeight / 2},
      {TextAlignment::middleRight, 500 - w0, 500 - w1, cy + blockHeight / 2},
      {TextAlignment::lowerLeft, 100, 100, 200 + blockHeight},
      {TextAlignment::lowerCenter, cx - w0 / 2, cx - w1 / 2, 200 + blockHeight},
      {TextAlignment::lowerRight, 500 - w0, 500 - w1, 200 + blockHeight},
  };
  std::vector<GlyphQuad> quads;
  std::vector<TextLine> lines;
  for (const Case& c : cases) {
    layout.Layout(text, size, box, c.alignment, quads, &lines);
    ASSERT_EQ(lines.size(), 2u);
    const int id = static_cast<int>(c.alignment);
    EXPECT_NEAR(lines[0].left, c.left0, 1e-3f) << id;
    EXPECT_NEAR(lines[1].left, c.left1, 1e-3f) << id;
    // The pen line lies one ascent below the block's top, and the next baseline one line height
    // further down.
    EXPECT_NEAR(lines[0].baseline, c.top - ascent, 1e-3f) << id;
    EXPECT_NEAR(lines[1].baseline, c.top - ascent - lineHeight, 1e-3f) << id;
  }
}

TEST_F(TextLayoutTest, GlyphsSitOnTheBaselineAndAdvanceLeftToRight) {
  const TextLayout layout(*font_);
  std::vector<GlyphQuad> quads;
  std::vector<TextLine> lines;
  layout.Layout("Hxg", 50, {{0, 0}, {300, 100}}, TextAlignment::middleLeft, quads, &lines);
  ASSERT_EQ(quads.size(), 3u);
  const float baseline = lines[0].baseline;
  // H and x stand on the baseline; g hangs below it.
  EXPECT_NEAR(quads[0].min.y, baseline, 2.0f);
  EXPECT_NEAR(quads[1].min.y, baseline, 2.0f);
  // The descender has to reach clearly below the line, by more than the 2 allowed for the other
  // two letters.
  EXPECT_LT(quads[2].min.y, baseline - 5);
  // x is shorter than H.
  EXPECT_LT(quads[1].max.y, quads[0].max.y - 5);
  // Right edges are compared, so each glyph must end further right than the one before.
  EXPECT_LT(quads[0].max.x, quads[1].max.x);
  EXPECT_LT(quads[1].max.x, quads[2].max.x);
}

TEST(TextDecoding, Utf8CodepointsAndMalformedBytes) {
  const struct {
    std::string text;
    std::vector<uint32_t> codepoints;
  } cases[] = {
      {"Ab", {'A', 'b'}},
      {"\xC3\xA9t\xC3\xA9", {0xE9, 't', 0xE9}},  // été
      {"\xE2\x82\xAC", {0x20AC}},                // euro sign
      {"\xF0\x9F\x98\x80", {0x1F600}},           // four bytes
      {"\xC3", {'?'}},                           // cut off
      {"\x80x", {'?', 'x'}},                     // stray continuation byte
      {"\xC3(", {'?', '('}},                     // broken sequence
  };
  for (const auto& c : cases) {
    std::vector<uint32_t> got;
    // The loop has no increment: NextCodepoint moves i past the bytes it used, so it must advance
    // even on malformed input. For "\xC3(" the first call yields '?' and uses up only the first
    // byte, which leaves '(' for the second call.
    for (std::size_t i = 0; i < c.text.size();) got.push_back(TextLayout::NextCodepoint(c.text, i));
    EXPECT_EQ(got, c.codepoints) << c.text;
  }
}

}  // namespace
