// A TrueType font read with stb_truetype: metrics for laying out text, and a baked glyph atlas for drawing.
// Where the lines go is the text layout's; uploading the atlas is the GL renderer's.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/math.h"

namespace engine {

/// The game's font file.
inline constexpr const char* kDefaultFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

/// One glyph in the atlas: its box in atlas pixels and where it sits relative to the pen, at the bake size
/// (y grows downwards from the baseline, as in the font tools).
struct AtlasGlyph {
  Vec2 atlasMin{0, 0};
  Vec2 atlasMax{0, 0};
  Vec2 offsetMin{0, 0};
  Vec2 offsetMax{0, 0};
  bool present = false;
};

/// A loaded font with its atlas of Latin-1 glyphs.
class Font {
 public:
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  /// Reads and bakes a font file; null with a reason in `error` when it cannot.
  static std::unique_ptr<Font> Load(const std::string& path, std::string& error);
  /// The game's font, loaded on first use; null when the file is missing.
  static const Font* Default();

  /// Font units to pixels for text `fontSize` pixels high (ascent to descent).
  float Scale(float fontSize) const;
  /// The pen advance of a code point, in font units.
  float Advance(uint32_t codepoint) const;
  /// The kerning between two code points, in font units (usually negative or zero).
  float Kerning(uint32_t left, uint32_t right) const;
  /// Ascent (positive), descent (negative) and gap between lines, in font units.
  float Ascent() const { return ascent_; }
  float Descent() const { return descent_; }
  float LineGap() const { return lineGap_; }

  /// The atlas glyph of a code point; absent ones fall back to '?'.
  const AtlasGlyph& Glyph(uint32_t codepoint) const;
  /// The pixel height the atlas was baked at.
  float BakeSize() const { return bakeSize_; }
  int AtlasWidth() const { return atlasWidth_; }
  int AtlasHeight() const { return atlasHeight_; }
  /// One coverage byte per atlas pixel, rows top-down.
  const std::vector<uint8_t>& AtlasPixels() const { return atlas_; }

 private:
  Font();

  struct Info;
  std::unique_ptr<Info> info_;
  std::vector<unsigned char> data_;
  float ascent_ = 0, descent_ = 0, lineGap_ = 0;
  float bakeSize_ = 64;
  int atlasWidth_ = 1024, atlasHeight_ = 1024;
  std::vector<uint8_t> atlas_;
  std::vector<AtlasGlyph> glyphs_;  // by code point, 0..255
};

}  // namespace engine
