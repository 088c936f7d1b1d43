// Which of the character's hands: the weapon alternates them, the arms and the body place each.
// What a hand does is theirs.
#pragma once

#include <span>

#include "engine/scene/field_traits.h"

namespace railshot {

/// Which hand: right = 0, left = 1.
enum class Hand { right = 0, left = 1 };
inline std::span<const engine::EnumEntry> EnumEntries(Hand) {
  static constexpr engine::EnumEntry kEntries[] = {{"right", 0}, {"left", 1}};
  return kEntries;
}

}  // namespace railshot
