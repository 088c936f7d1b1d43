// Look rotations for world up over many directions at once, for passes that turn many objects per frame.
// Each answer is LookRotationUp's (engine/math/math.h) to the bit; this only lets their steps overlap.
#pragma once

#include <cstddef>

#include "engine/math/math.h"

namespace engine {

/// out[i] = LookRotationUp(forward[i], current[i]) for i < n. Four directions are worked at once in the
/// processor's vector lanes where it has them, with the same operations in the same order as one alone.
void LookRotationsUp(const Vec3* forward, const Quat* current, Quat* out, std::size_t n);

/// The turn of a facing towards a goal, for many at once: out[i] = LookRotationUp(c + (goal[i] - c) * t,
/// current[i]) where c = current[i] * kForward, as one turns that moves fraction `t` of the way each step.
void TurnsTowardsUp(const Quat* current, const Vec3* goal, float t, Quat* out, std::size_t n);

}  // namespace engine
