// Finding a label's entry (in last frame's order first) and deciding whether its glyphs still hold.
// Where labels come from is the user interface's draw list.
#include "engine/render/text_cache.h"

#include <algorithm>

namespace engine {

namespace {

bool SameBox(const ScreenBox& a, const ScreenBox& b) { return a.min == b.min && a.max == b.max; }

}  // namespace

const std::vector<GlyphQuad>& TextCache::Glyphs(const void* owner, int row, std::string_view text,
                                                float fontSize, const ScreenBox& box,
                                                TextAlignment alignment) {
  auto mine = [&](const Entry& e) { return e.owner == owner && e.row == row; };
  std::size_t at = next_;
  if (at >= entries_.size() || !mine(entries_[at])) {
    at = static_cast<std::size_t>(std::find_if(entries_.begin(), entries_.end(), mine) - entries_.begin());
    if (at == entries_.size()) {
      entries_.emplace_back();
      entries_.back().owner = owner;
      entries_.back().row = row;
    }
  }
  next_ = at + 1;
  Entry& e = entries_[at];
  e.used = true;
  // The whole key is compared, not only the owner: an element that went, and another that took its
  // address, gets glyphs of its own.
  if (e.laidOut && e.text == text && e.fontSize == fontSize && SameBox(e.box, box) &&
      e.alignment == alignment) {
    return e.glyphs;
  }
  e.text.assign(text);
  e.fontSize = fontSize;
  e.box = box;
  e.alignment = alignment;
  layout_.Layout(text, fontSize, box, alignment, e.glyphs);
  e.laidOut = true;
  ++layouts_;
  return e.glyphs;
}

void TextCache::EndFrame() {
  std::erase_if(entries_, [](const Entry& e) { return !e.used; });
  for (Entry& e : entries_) e.used = false;
  next_ = 0;
}

}  // namespace engine
