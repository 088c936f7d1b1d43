// A coloured, optionally rounded rectangle filling its element's area; it takes presses by default.
// Where it sits is the element's rectangle; drawing it is the renderer's.
#pragma once

#include <string_view>

#include "engine/anim/animatable.h"
#include "engine/core/component.h"
#include "engine/core/debug_draw.h"
#include "engine/scene/registry.h"

namespace engine {

/// The channel of `c` that "color.r", "color.g", "color.b" or "color.a" names, or null.
float* ColorChannel(Color& c, std::string_view property);
/// The same, read only.
const float* ColorChannel(const Color& c, std::string_view property);

/// A filled rectangle: a panel, a button's face, a bar segment, a cover for fades.
class Image : public Component, public Animatable {
 public:
  static void Declare(TypeBuilder<Image>& t);

  /// Writes "color.r", "color.g", "color.b" or "color.a".
  bool SetAnimatedFloat(std::string_view property, float value) override;
  /// Reads the same channels.
  bool GetAnimatedFloat(std::string_view property, float& value) const override;

  // Scene data.
  Color color{1, 1, 1, 1};
  float cornerRadius = 0;  ///< reference pixels
  bool raycastTarget = true;
};

}  // namespace engine
