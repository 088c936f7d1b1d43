// Loading the font file, reading metrics and packing the Latin-1 atlas with stb_truetype.
// The stb implementation is linked from libstb; only its declarations are included here.
#include "engine/render/font.h"

#include <stb_truetype.h>

#include <fstream>
#include <iterator>

namespace engine {

// Holds the stb state here so that the header needs none of the stb declarations.
struct Font::Info {
  stbtt_fontinfo font;
};

Font::Font() : info_(std::make_unique<Info>()) {}
// Defined where Info is complete, because destroying the unique_ptr to it needs the full type.
Font::~Font() = default;

std::unique_ptr<Font> Font::Load(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read the font " + path;
    return nullptr;
  }
  std::unique_ptr<Font> f(new Font());
  f->data_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // stb keeps a pointer into data_ instead of a copy, so those bytes must neither move nor change
  // while the font lives.
  if (!stbtt_InitFont(&f->info_->font, f->data_.data(), stbtt_GetFontOffsetForIndex(f->data_.data(), 0))) {
    error = "not a TrueType font: " + path;
    return nullptr;
  }
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&f->info_->font, &ascent, &descent, &gap);
  f->ascent_ = static_cast<float>(ascent);
  f->descent_ = static_cast<float>(descent);
  f->lineGap_ = static_cast<float>(gap);

  // Printable ASCII and Latin-1, baked once big enough for the title; smaller text samples the mipmaps.
  f->atlas_.assign(static_cast<std::size_t>(f->atlasWidth_) * static_cast<std::size_t>(f->atlasHeight_), 0);
  stbtt_pack_context pack;
  // Stride 0 means tightly packed rows; the 2 is the gap in pixels between glyphs, which keeps
  // filtering from picking up a neighbour.
  if (!stbtt_PackBegin(&pack, f->atlas_.data(), f->atlasWidth_, f->atlasHeight_, 0, 2, nullptr)) {
    error = "cannot start packing the font atlas";
    return nullptr;
  }
  stbtt_packedchar ascii[95], latin[96];
  stbtt_pack_range ranges[2] = {};
  // A positive size is measured from ascent to descent, the same measure Scale uses, so baked
  // boxes and laid-out text agree.
  ranges[0].font_size = f->bakeSize_;
  ranges[0].first_unicode_codepoint_in_range = 32;
  ranges[0].num_chars = 95;
  ranges[0].chardata_for_range = ascii;
  ranges[1].font_size = f->bakeSize_;
  ranges[1].first_unicode_codepoint_in_range = 160;
  ranges[1].num_chars = 96;
  ranges[1].chardata_for_range = latin;
  const int packed = stbtt_PackFontRanges(&pack, f->data_.data(), 0, ranges, 2);
  stbtt_PackEnd(&pack);
  if (!packed) {
    error = "the font atlas is too small for its glyphs";
    return nullptr;
  }
  // The table is indexed by code point. The two ranges fill 32..126 and 160..255; 127..159 keep
  // present false, so Glyph answers '?' for them.
  f->glyphs_.assign(256, AtlasGlyph{});
  auto keep = [&](const stbtt_packedchar& p, uint32_t cp) {
    AtlasGlyph& g = f->glyphs_[cp];
    g.atlasMin = {p.x0, p.y0};
    g.atlasMax = {p.x1, p.y1};
    g.offsetMin = {p.xoff, p.yoff};
    g.offsetMax = {p.xoff2, p.yoff2};
    g.present = true;
  };
  for (uint32_t i = 0; i < 95; ++i) keep(ascii[i], 32 + i);
  for (uint32_t i = 0; i < 96; ++i) keep(latin[i], 160 + i);
  return f;
}

const Font* Font::Default() {
  // Runs on the first call only. A failure is kept as well: later calls return null without trying
  // the file again.
  static const std::unique_ptr<Font> font = [] {
    std::string error;
    return Load(kDefaultFontPath, error);
  }();
  return font.get();
}

// The size is divided by ascent minus descent: with 1900 and -500, a 24 pixel text gets 24 / 2400
// = 0.01 pixels per font unit.
float Font::Scale(float fontSize) const { return stbtt_ScaleForPixelHeight(&info_->font, fontSize); }

float Font::Advance(uint32_t cp) const {
  int advance = 0, bearing = 0;
  stbtt_GetCodepointHMetrics(&info_->font, static_cast<int>(cp), &advance, &bearing);
  return static_cast<float>(advance);
}

float Font::Kerning(uint32_t left, uint32_t right) const {
  return static_cast<float>(
      stbtt_GetCodepointKernAdvance(&info_->font, static_cast<int>(left), static_cast<int>(right)));
}

const AtlasGlyph& Font::Glyph(uint32_t cp) const {
  if (cp < glyphs_.size() && glyphs_[cp].present) return glyphs_[cp];
  return glyphs_['?'];
}

}  // namespace engine
