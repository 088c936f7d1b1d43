// Text fields, the alignment names scene files use, and the properties animation clips drive.
// Laying out glyphs is the renderer's.
#include "engine/ui/text.h"

#include "engine/ui/image.h"

namespace engine {

// The argument only selects this overload by its type. The table is static because the returned
// span points into it, and its numbers must follow the order of the enumerators.
std::span<const EnumEntry> EnumEntries(TextAlignment) {
  static constexpr EnumEntry kEntries[] = {
      {"upperLeft", 0},   {"upperCenter", 1}, {"upperRight", 2},  {"middleLeft", 3}, {"middleCenter", 4},
      {"middleRight", 5}, {"lowerLeft", 6},   {"lowerCenter", 7}, {"lowerRight", 8},
  };
  return kEntries;
}

void Text::Declare(TypeBuilder<Text>& t) {
  t.RS_FIELD(text)
      .RS_FIELD(fontSize)
      .Positive()
      .RS_FIELD(color)
      .RS_FIELD(alignment)
      .RS_FIELD(raycastTarget)
      .RS_OP(SetText);
}

// The size is matched by name first, since ColorChannel knows only the four colour channels and
// gives null for other names, which is reported as false.
bool Text::SetAnimatedFloat(std::string_view property, float value) {
  if (property == "fontSize") {
    fontSize = value;
    return true;
  }
  float* p = ColorChannel(color, property);
  if (!p) return false;
  *p = value;
  return true;
}

bool Text::GetAnimatedFloat(std::string_view property, float& value) const {
  if (property == "fontSize") {
    value = fontSize;
    return true;
  }
  const float* p = ColorChannel(color, property);
  // An unknown name leaves the caller's value untouched.
  if (!p) return false;
  value = *p;
  return true;
}

}  // namespace engine
