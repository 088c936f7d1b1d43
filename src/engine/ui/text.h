// A text label: its string (line breaks included), size, colour and alignment in its element's area.
// Fonts, wrapping and drawing belong to the renderer; where the area lies is the rectangle's.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "engine/anim/animatable.h"
#include "engine/core/component.h"
#include "engine/core/debug_draw.h"
#include "engine/scene/registry.h"

namespace engine {

/// Where the lines sit in the element's area.
enum class TextAlignment : uint8_t {
  upperLeft,
  upperCenter,
  upperRight,
  middleLeft,
  middleCenter,
  middleRight,
  lowerLeft,
  lowerCenter,
  lowerRight,
};
std::span<const EnumEntry> EnumEntries(TextAlignment);

/// A label; it lets presses through unless raycastTarget is set.
class Text : public Component, public Animatable {
 public:
  static void Declare(TypeBuilder<Text>& t);

  /// Replaces the string; "\n" starts a new line.
  void SetText(std::string value) { text = std::move(value); }
  /// The same, copied into the string's own room: a label changed in play allocates nothing when its new
  /// text fits where the old one was.
  void AssignText(std::string_view value) { text.assign(value); }

  /// Writes "color.r", "color.g", "color.b", "color.a" or "fontSize".
  bool SetAnimatedFloat(std::string_view property, float value) override;
  /// Reads the same properties.
  bool GetAnimatedFloat(std::string_view property, float& value) const override;

  // Scene data.
  std::string text;
  float fontSize = 32;  ///< reference pixels
  Color color{1, 1, 1, 1};
  TextAlignment alignment = TextAlignment::middleCenter;
  bool raycastTarget = false;
};

}  // namespace engine
