// The grouped look rotation: the same operations as LookRotationUp, in the same order for each direction,
// sixteen at a time in AVX where the processor has it, then eight and four in SSE2 registers, then one by
// one. Vertical and zero directions go through LookRotationUp itself.
#include "engine/math/look_rotations.h"

#include <atomic>

#include "engine/math/look_lanes.h"

namespace engine {

Quat lanes::LookRotationUpOf(float x, float y, float z, const Quat& current) {
  return LookRotationUp(Vec3(x, y, z), current);
}

namespace {

// The turned facing of one: what TurnsTowardsUp looks along.
Vec3 Turned(const Quat& current, const Vec3& goal, float t) {
  const Vec3 c = current * kForward;
  return c + (goal - c) * t;
}

// Asked once: whether the processor (and its system) run AVX.
bool ProcessorHasAvx() {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx") != 0;
#else
  return false;
#endif
}

std::atomic<bool> avxAllowed{true};

bool UseAvx() {
  static const bool has = ProcessorHasAvx();
  return has && avxAllowed.load(std::memory_order_relaxed);
}

#if defined(__SSE2__)

// Eight lanes as two SSE2 registers.
using F8 = Twice<F4>;
template <>
F8 Splat<F8>(float v) {
  return {Splat<F4>(v), Splat<F4>(v)};
}
template <>
V<F8> Load<F8>(const Vec3* v) {
  const V<F4> lo = Load4(v), hi = Load4(v + 4);
  return {{lo.x, hi.x}, {lo.y, hi.y}, {lo.z, hi.z}};
}
template <>
Q<F8> Load<F8>(const Quat* q) {
  const Q<F4> lo = Load4(q), hi = Load4(q + 4);
  return {{lo.x, hi.x}, {lo.y, hi.y}, {lo.z, hi.z}, {lo.w, hi.w}};
}
void Store(const Q<F8>& q, Quat* out) {
  Store4({q.x.a, q.y.a, q.z.a, q.w.a}, out);
  Store4({q.x.b, q.y.b, q.z.b, q.w.b}, out + 4);
}
void StoreLanes(float* out, F8 v) {
  StoreLanes(out, v.a);
  StoreLanes(out + 4, v.b);
}

#endif

}  // namespace

void UseAvxLanes(bool use) { avxAllowed.store(use, std::memory_order_relaxed); }

bool AvxLanes() { return UseAvx(); }

void LookRotationsUp(const Vec3* forward, const Quat* current, Quat* out, std::size_t n) {
  std::size_t i = UseAvx() ? lanes::LookRotationsUp16(forward, current, out, n) : 0;
#if defined(__SSE2__)
  for (; i + 8 <= n; i += 8) LookLanes<F8>(forward + i, current + i, out + i);
  for (; i + 4 <= n; i += 4) LookLanes<F4>(forward + i, current + i, out + i);
#endif
  for (; i < n; ++i) out[i] = LookRotationUp(forward[i], current[i]);
}

void TurnsTowardsUp(const Quat* current, const Vec3* goal, float t, Quat* out, std::size_t n) {
  std::size_t i = UseAvx() ? lanes::TurnsTowardsUp16(current, goal, t, out, n) : 0;
#if defined(__SSE2__)
  for (; i + 8 <= n; i += 8) TurnLanes<F8>(current + i, goal + i, t, out + i);
  for (; i + 4 <= n; i += 4) TurnLanes<F4>(current + i, goal + i, t, out + i);
#endif
  for (; i < n; ++i) out[i] = LookRotationUp(Turned(current[i], goal[i], t), current[i]);
}

}  // namespace engine
