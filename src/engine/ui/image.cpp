// Image fields, their checks and the colour channels that animation clips drive.
// Layout is the rectangle's; the alpha that canvas groups add is applied by the canvas walk.
#include "engine/ui/image.h"

namespace engine {

namespace {

template <class C>
auto* Channel(C& c, std::string_view property) {
  using Out = decltype(&c.r);
  if (property.size() != 7 || property.substr(0, 6) != "color.") return Out{nullptr};
  switch (property[6]) {
    case 'r':
      return &c.r;
    case 'g':
      return &c.g;
    case 'b':
      return &c.b;
    case 'a':
      return &c.a;
    default:
      return Out{nullptr};
  }
}

}  // namespace

float* ColorChannel(Color& c, std::string_view property) { return Channel(c, property); }
const float* ColorChannel(const Color& c, std::string_view property) { return Channel(c, property); }

void Image::Declare(TypeBuilder<Image>& t) {
  t.RS_FIELD(color).RS_FIELD(cornerRadius).Min(0).RS_FIELD(raycastTarget);
}

bool Image::SetAnimatedFloat(std::string_view property, float value) {
  float* p = ColorChannel(color, property);
  if (!p) return false;
  *p = value;
  return true;
}

bool Image::GetAnimatedFloat(std::string_view property, float& value) const {
  const float* p = ColorChannel(color, property);
  if (!p) return false;
  value = *p;
  return true;
}

}  // namespace engine
