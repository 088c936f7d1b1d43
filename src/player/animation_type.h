// The character poses that an encounter can ask for when it starts or ends.
// Playing them is the character animator's job.
#pragma once

#include <span>

#include "engine/scene/field_traits.h"

namespace railshot {

/// A character animation; `current` keeps whatever is playing.
enum class AnimationType { current = 0, flying = 1, aimLeft = 2, aimRight = 3 };

inline std::span<const engine::EnumEntry> EnumEntries(AnimationType) {
  static constexpr engine::EnumEntry kEntries[] = {
      {"current", 0}, {"flying", 1}, {"aimLeft", 2}, {"aimRight", 3}};
  return kEntries;
}

}  // namespace railshot
