// Look rotations for world up over many directions at once, for passes that turn many objects per frame.
// Each answer is LookRotationUp's (engine/math/math.h) to the bit; this only lets their steps overlap.
#pragma once

#include <cstddef>

#include "engine/math/math.h"

namespace engine {

/// out[i] = LookRotationUp(forward[i], current[i]) for i < n. Groups of directions are worked at once in
/// the processor's vector lanes where it has them, with the same operations in the same order as one alone.
void LookRotationsUp(const Vec3* forward, const Quat* current, Quat* out, std::size_t n);

/// The turn of a facing towards a goal, for many at once: out[i] = LookRotationUp(c + (goal[i] - c) * t,
/// current[i]) where c = current[i] * kForward, as one turns that moves fraction `t` of the way each step.
void TurnsTowardsUp(const Quat* current, const Vec3* goal, float t, Quat* out, std::size_t n);

/// Where the processor has AVX, the functions above work sixteen at a time in it; false keeps them to SSE2
/// (the tests compare both against the single function).
void UseAvxLanes(bool use);
/// True when the functions above use AVX: the processor has it and UseAvxLanes has not turned it off.
bool AvxLanes();

}  // namespace engine
