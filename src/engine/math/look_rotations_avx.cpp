// The grouped look rotation in AVX: sixteen facings at a time, as two 8-lane registers worked side by side.
// This file alone is compiled for AVX; the caller runs it only on processors that have it.
#include <cstddef>

#include "engine/math/look_lanes.h"

#if defined(__AVX__)
#include <immintrin.h>
#endif

namespace engine {

#if defined(__AVX__)

namespace {

// The 8-lane register; the same operations as the SSE2 lanes, so the same bits.
struct A8 {
  __m256 v;
};
A8 Add(A8 a, A8 b) { return {_mm256_add_ps(a.v, b.v)}; }
A8 Sub(A8 a, A8 b) { return {_mm256_sub_ps(a.v, b.v)}; }
A8 Mul(A8 a, A8 b) { return {_mm256_mul_ps(a.v, b.v)}; }
A8 Div(A8 a, A8 b) { return {_mm256_div_ps(a.v, b.v)}; }
A8 Sqrt(A8 a) { return {_mm256_sqrt_ps(a.v)}; }
A8 Le(A8 a, A8 b) { return {_mm256_cmp_ps(a.v, b.v, _CMP_LE_OS)}; }
A8 Gt(A8 a, A8 b) { return {_mm256_cmp_ps(a.v, b.v, _CMP_GT_OS)}; }
A8 Or(A8 a, A8 b) { return {_mm256_or_ps(a.v, b.v)}; }
// Masks are whole lanes, so picking by their sign bit is picking by the mask.
A8 Select(A8 mask, A8 a, A8 b) { return {_mm256_blendv_ps(b.v, a.v, mask.v)}; }
int Mask(A8 m) { return _mm256_movemask_ps(m.v); }

// Sixteen lanes as two AVX registers (a third pair of chains runs out of registers).
using F16 = Twice<A8>;
template <>
F16 Splat<F16>(float v) {
  const A8 one{_mm256_set1_ps(v)};
  return {one, one};
}

// Loaded and stored four at a time, as the SSE2 lanes are, and joined into the halves of a register.
A8 Join(F4 lo, F4 hi) { return {_mm256_insertf128_ps(_mm256_castps128_ps256(lo.v), hi.v, 1)}; }
F4 Low(A8 a) { return {_mm256_castps256_ps128(a.v)}; }
F4 High(A8 a) { return {_mm256_extractf128_ps(a.v, 1)}; }
template <>
V<F16> Load<F16>(const Vec3* v) {
  const V<F4> a = Load4(v), b = Load4(v + 4), c = Load4(v + 8), d = Load4(v + 12);
  return {
      {Join(a.x, b.x), Join(c.x, d.x)}, {Join(a.y, b.y), Join(c.y, d.y)}, {Join(a.z, b.z), Join(c.z, d.z)}};
}
template <>
Q<F16> Load<F16>(const Quat* q) {
  const Q<F4> a = Load4(q), b = Load4(q + 4), c = Load4(q + 8), d = Load4(q + 12);
  return {{Join(a.x, b.x), Join(c.x, d.x)},
          {Join(a.y, b.y), Join(c.y, d.y)},
          {Join(a.z, b.z), Join(c.z, d.z)},
          {Join(a.w, b.w), Join(c.w, d.w)}};
}
void Store(const Q<F16>& q, Quat* out) {
  Store4({Low(q.x.a), Low(q.y.a), Low(q.z.a), Low(q.w.a)}, out);
  Store4({High(q.x.a), High(q.y.a), High(q.z.a), High(q.w.a)}, out + 4);
  Store4({Low(q.x.b), Low(q.y.b), Low(q.z.b), Low(q.w.b)}, out + 8);
  Store4({High(q.x.b), High(q.y.b), High(q.z.b), High(q.w.b)}, out + 12);
}
void StoreLanes(float* out, F16 v) {
  _mm256_storeu_ps(out, v.a.v);
  _mm256_storeu_ps(out + 8, v.b.v);
}

}  // namespace

std::size_t lanes::TurnsTowardsUp16(const Quat* current, const Vec3* goal, float t, Quat* out,
                                    std::size_t n) {
  std::size_t i = 0;
  for (; i + 16 <= n; i += 16) TurnLanes<F16>(current + i, goal + i, t, out + i);
  return i;
}

std::size_t lanes::LookRotationsUp16(const Vec3* forward, const Quat* current, Quat* out, std::size_t n) {
  std::size_t i = 0;
  for (; i + 16 <= n; i += 16) LookLanes<F16>(forward + i, current + i, out + i);
  return i;
}

#else

std::size_t lanes::TurnsTowardsUp16(const Quat*, const Vec3*, float, Quat*, std::size_t) { return 0; }
std::size_t lanes::LookRotationsUp16(const Vec3*, const Quat*, Quat*, std::size_t) { return 0; }

#endif

}  // namespace engine
