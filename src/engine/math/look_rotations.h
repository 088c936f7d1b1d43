// Look rotations for world up over many directions at once, for passes that turn many objects per frame.
// Each answer is LookRotationUp's (engine/math/math.h) to the bit; this only lets their steps overlap.
#pragma once

#include <cstddef>

#include "engine/math/math.h"

namespace engine {

/// out[i] = LookRotationUp(forward[i], current[i]) for i < n. The directions are worked in small groups,
/// step by step, so that the square roots and divisions of one do not wait for those of the one before.
void LookRotationsUp(const Vec3* forward, const Quat* current, Quat* out, std::size_t n);

}  // namespace engine
