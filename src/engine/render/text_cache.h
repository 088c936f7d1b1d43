// The glyphs of the user interface's labels, kept from frame to frame and laid out again only when a
// label's text, size, box or alignment changes. Laying out is the text layout's; drawing the glyphs is the
// GL renderer's.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/text_layout.h"

namespace engine {

class Font;

/// One frame's labels, each under the element that shows it.
class TextCache {
 public:
  explicit TextCache(const Font& font) : layout_(font) {}

  /// The glyphs of the label that `owner` (with `row`, for the rows of one list) shows this frame: the
  /// ones from the last frame when nothing about it changed, else laid out anew.
  const std::vector<GlyphQuad>& Glyphs(const void* owner, int row, std::string_view text, float fontSize,
                                       const ScreenBox& box, TextAlignment alignment);
  /// Ends a frame: forgets the labels that were not asked for in it.
  void EndFrame();

  /// How many times a label was laid out since the cache was made.
  std::size_t Layouts() const { return layouts_; }
  /// The labels kept.
  std::size_t Size() const { return entries_.size(); }

 private:
  struct Entry {
    const void* owner = nullptr;
    int row = -1;
    std::string text;
    float fontSize = 0;
    ScreenBox box;
    TextAlignment alignment = TextAlignment::middleCenter;
    std::vector<GlyphQuad> glyphs;
    bool laidOut = false;
    bool used = false;  // asked for in this frame
  };

  TextLayout layout_;
  std::vector<Entry> entries_;
  std::size_t next_ =
      0;  // where the next label is looked for first: labels come in the same order each frame
  std::size_t layouts_ = 0;
};

}  // namespace engine
