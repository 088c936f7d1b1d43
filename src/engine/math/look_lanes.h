// The grouped look rotation's steps, written once over a lane type F (a vector register, or a few worked
// side by side). Each file that includes this compiles them for its own instruction set, so all of it stays
// inside that file (an unnamed namespace); only the look rotations' own sources include it.
#pragma once

#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/math/math.h"

namespace engine {
namespace lanes {

/// LookRotationUp((x, y, z), current), for a lane that its group cannot answer: built outside any file
/// compiled for a wider instruction set, so that nothing here is shared with one.
Quat LookRotationUpOf(float x, float y, float z, const Quat& current);
/// The groups of 16 in AVX, where the build has them: works the first n - n % 16 and says how many it
/// worked (0 without AVX). The caller checks that the processor has AVX.
std::size_t TurnsTowardsUp16(const Quat* current, const Vec3* goal, float t, Quat* out, std::size_t n);
std::size_t LookRotationsUp16(const Vec3* forward, const Quat* current, Quat* out, std::size_t n);

}  // namespace lanes

namespace {

#if defined(__SSE2__)

using lanes::LookRotationUpOf;

// Packed single floats round each operation exactly as scalar ones do, so the lanes give the scalar
// answers bit for bit as long as every operation below is the one glm performs, in its order. The
// build keeps floating-point contraction off on this path (no FMA), as it does for the scalar code.
// One register of four lanes, wrapped so that templates may take it as an argument.
struct F4 {
  __m128 v;
};

inline F4 Add(F4 a, F4 b) { return {_mm_add_ps(a.v, b.v)}; }
inline F4 Sub(F4 a, F4 b) { return {_mm_sub_ps(a.v, b.v)}; }
inline F4 Mul(F4 a, F4 b) { return {_mm_mul_ps(a.v, b.v)}; }
inline F4 Div(F4 a, F4 b) { return {_mm_div_ps(a.v, b.v)}; }
inline F4 Sqrt(F4 a) { return {_mm_sqrt_ps(a.v)}; }
inline F4 Le(F4 a, F4 b) { return {_mm_cmple_ps(a.v, b.v)}; }
inline F4 Gt(F4 a, F4 b) { return {_mm_cmpgt_ps(a.v, b.v)}; }
inline F4 Or(F4 a, F4 b) { return {_mm_or_ps(a.v, b.v)}; }
// Lane by lane: a where the mask is set, b elsewhere.
inline F4 Select(F4 mask, F4 a, F4 b) {
  return {_mm_or_ps(_mm_and_ps(mask.v, a.v), _mm_andnot_ps(mask.v, b.v))};
}

// The lanes' signs as bits, lane 0 lowest.
inline int Mask(F4 m) { return _mm_movemask_ps(m.v); }

template <class F>
constexpr std::size_t kLanes = sizeof(F) / sizeof(float);

// Two registers worked side by side: one look rotation is a long chain of square roots and divisions, and a
// second, independent chain keeps the units busy while the first waits.
template <class F>
struct Twice {
  F a, b;
};
template <class F>
Twice<F> Add(Twice<F> x, Twice<F> y) {
  return {Add(x.a, y.a), Add(x.b, y.b)};
}
template <class F>
Twice<F> Sub(Twice<F> x, Twice<F> y) {
  return {Sub(x.a, y.a), Sub(x.b, y.b)};
}
template <class F>
Twice<F> Mul(Twice<F> x, Twice<F> y) {
  return {Mul(x.a, y.a), Mul(x.b, y.b)};
}
template <class F>
Twice<F> Div(Twice<F> x, Twice<F> y) {
  return {Div(x.a, y.a), Div(x.b, y.b)};
}
template <class F>
Twice<F> Sqrt(Twice<F> x) {
  return {Sqrt(x.a), Sqrt(x.b)};
}
template <class F>
Twice<F> Le(Twice<F> x, Twice<F> y) {
  return {Le(x.a, y.a), Le(x.b, y.b)};
}
template <class F>
Twice<F> Gt(Twice<F> x, Twice<F> y) {
  return {Gt(x.a, y.a), Gt(x.b, y.b)};
}
template <class F>
Twice<F> Or(Twice<F> x, Twice<F> y) {
  return {Or(x.a, y.a), Or(x.b, y.b)};
}
template <class F>
Twice<F> Select(Twice<F> m, Twice<F> x, Twice<F> y) {
  return {Select(m.a, x.a, y.a), Select(m.b, x.b, y.b)};
}
template <class F>
int Mask(Twice<F> m) {
  return Mask(m.a) | (Mask(m.b) << kLanes<F>);
}

// One value in every lane.
template <class F>
F Splat(float v);
template <>
inline F4 Splat<F4>(float v) {
  return {_mm_set1_ps(v)};
}

template <class F>
struct V {
  F x, y, z;
};
template <class F>
struct Q {
  F x, y, z, w;
};

template <class F>
V<F> Splat(const Vec3& v) {
  return {Splat<F>(v.x), Splat<F>(v.y), Splat<F>(v.z)};
}
template <class F>
V<F> Add(const V<F>& a, const V<F>& b) {
  return {Add(a.x, b.x), Add(a.y, b.y), Add(a.z, b.z)};
}
template <class F>
V<F> Sub(const V<F>& a, const V<F>& b) {
  return {Sub(a.x, b.x), Sub(a.y, b.y), Sub(a.z, b.z)};
}
template <class F>
V<F> Mul(const V<F>& a, F s) {
  return {Mul(a.x, s), Mul(a.y, s), Mul(a.z, s)};
}
// glm sums a three-component dot from the left.
template <class F>
F Dot(const V<F>& a, const V<F>& b) {
  return Add(Add(Mul(a.x, b.x), Mul(a.y, b.y)), Mul(a.z, b.z));
}
template <class F>
V<F> Cross(const V<F>& a, const V<F>& b) {
  return {Sub(Mul(a.y, b.z), Mul(b.y, a.z)), Sub(Mul(a.z, b.x), Mul(b.z, a.x)),
          Sub(Mul(a.x, b.y), Mul(b.x, a.y))};
}
// v divided by its length; `small` marks the lanes that Normalize would have turned into the zero vector.
template <class F>
V<F> Normalize(const V<F>& v, F& small) {
  const F sq = Dot(v, v);
  small = Le(sq, Splat<F>(kNormalizeEpsilon * kNormalizeEpsilon));
  const F len = Sqrt(sq);
  return {Div(v.x, len), Div(v.y, len), Div(v.z, len)};
}

// glm's quaternion times vector: v + ((uv * w) + uuv) * 2 with uv = q.xyz × v, uuv = q.xyz × uv.
template <class F>
V<F> Rotate(const Q<F>& q, const V<F>& v) {
  const V<F> axis{q.x, q.y, q.z};
  const V<F> uv = Cross(axis, v);
  const V<F> uuv = Cross(axis, uv);
  return Add(v, Mul(Add(Mul(uv, q.w), uuv), Splat<F>(2.0f)));
}

// LookRotationUp of a group of facings, where `fallback` collects the lanes it must answer alone (zero
// or vertical facings, whose right axis comes from elsewhere).
template <class F>
Q<F> LookUp(const V<F>& forward, F& fallback) {
  F smallF;
  const V<F> f = Normalize(forward, smallF);
  F smallR;
  const V<F> r = Normalize(Cross(Splat<F>(kUp), f), smallR);
  fallback = Or(smallF, smallR);
  const V<F> u = Cross(f, r);
  // glm::quat_cast of the matrix with columns r, u, f: the largest of the four diagonal sums picks the
  // formula, the earlier one winning ties.
  const F fourW = Add(Add(r.x, u.y), f.z);
  const F fourX = Sub(Sub(r.x, u.y), f.z);
  const F fourY = Sub(Sub(u.y, r.x), f.z);
  const F fourZ = Sub(Sub(f.z, r.x), u.y);
  const F isX = Gt(fourX, fourW);
  F biggest = Select(isX, fourX, fourW);
  const F isY = Gt(fourY, biggest);
  biggest = Select(isY, fourY, biggest);
  const F isZ = Gt(fourZ, biggest);
  biggest = Select(isZ, fourZ, biggest);
  const F value = Mul(Sqrt(Add(biggest, Splat<F>(1.0f))), Splat<F>(0.5f));
  const F mult = Div(Splat<F>(0.25f), value);
  const F a = Mul(Sub(u.z, f.y), mult);
  const F b = Mul(Sub(f.x, r.z), mult);
  const F c = Mul(Sub(r.y, u.x), mult);
  const F d = Mul(Add(r.y, u.x), mult);
  const F g = Mul(Add(u.z, f.y), mult);
  // Each later mask that holds overrides the earlier ones, as the later comparison did. With world up only
  // the w and y formulas win (the up axis never points down), so the x and z rounds are skipped when no
  // lane needs them: a round whose mask is empty selects nothing, so the answer stays quat_cast's own.
  const bool xz = Mask(Or(isX, isZ)) != 0;
  Q<F> q{a, b, c, value};
  if (xz) {
    const F e = Mul(Add(f.x, r.z), mult);
    q = {Select(isX, value, q.x), Select(isX, d, q.y), Select(isX, e, q.z), Select(isX, a, q.w)};
    q = {Select(isY, d, q.x), Select(isY, value, q.y), Select(isY, g, q.z), Select(isY, b, q.w)};
    q = {Select(isZ, e, q.x), Select(isZ, g, q.y), Select(isZ, value, q.z), Select(isZ, c, q.w)};
  } else {
    q = {Select(isY, d, q.x), Select(isY, value, q.y), Select(isY, g, q.z), Select(isY, b, q.w)};
  }
  // glm::normalize: the dot sums (w², x²) and (y², z²) first; a length of 0 gives the identity (which a
  // turn never meets, so it is picked only when some lane has it).
  const F sq = Add(Add(Mul(q.w, q.w), Mul(q.x, q.x)), Add(Mul(q.y, q.y), Mul(q.z, q.z)));
  const F len = Sqrt(sq);
  const F none = Le(len, Splat<F>(0.0f));
  const F inv = Div(Splat<F>(1.0f), len);
  const Q<F> unit{Mul(q.x, inv), Mul(q.y, inv), Mul(q.z, inv), Mul(q.w, inv)};
  if (Mask(none) == 0) return unit;
  const F zero = Splat<F>(0.0f);
  return {Select(none, zero, unit.x), Select(none, zero, unit.y), Select(none, zero, unit.z),
          Select(none, Splat<F>(1.0f), unit.w)};
}

// Four at a time, from and to the callers' arrays of vectors and quaternions, turned between one element
// per register and one component per register; wider lane types are built from these.
inline V<F4> Load4(const Vec3* v) {
  // Four vectors are twelve floats: x0 y0 z0 x1 | y1 z1 x2 y2 | z2 x3 y3 z3.
  const float* p = &v[0].x;
  const __m128 a = _mm_loadu_ps(p);
  const __m128 b = _mm_loadu_ps(p + 4);
  const __m128 c = _mm_loadu_ps(p + 8);
  const __m128 xs = _mm_shuffle_ps(a, _mm_shuffle_ps(b, c, _MM_SHUFFLE(1, 1, 2, 2)), _MM_SHUFFLE(2, 0, 3, 0));
  const __m128 ys = _mm_shuffle_ps(_mm_shuffle_ps(a, b, _MM_SHUFFLE(0, 0, 1, 1)),
                                   _mm_shuffle_ps(b, c, _MM_SHUFFLE(2, 2, 3, 3)), _MM_SHUFFLE(2, 0, 2, 0));
  const __m128 zs = _mm_shuffle_ps(_mm_shuffle_ps(a, b, _MM_SHUFFLE(1, 1, 2, 2)),
                                   _mm_shuffle_ps(c, c, _MM_SHUFFLE(3, 3, 0, 0)), _MM_SHUFFLE(2, 0, 2, 0));
  return {{xs}, {ys}, {zs}};
}
inline Q<F4> Load4(const Quat* q) {
  __m128 x = _mm_loadu_ps(&q[0].x);
  __m128 y = _mm_loadu_ps(&q[1].x);
  __m128 z = _mm_loadu_ps(&q[2].x);
  __m128 w = _mm_loadu_ps(&q[3].x);
  _MM_TRANSPOSE4_PS(x, y, z, w);
  return {{x}, {y}, {z}, {w}};
}
inline void Store4(const Q<F4>& q, Quat* out) {
  __m128 a = q.x.v, b = q.y.v, c = q.z.v, d = q.w.v;
  _MM_TRANSPOSE4_PS(a, b, c, d);
  _mm_storeu_ps(&out[0].x, a);
  _mm_storeu_ps(&out[1].x, b);
  _mm_storeu_ps(&out[2].x, c);
  _mm_storeu_ps(&out[3].x, d);
}

// Loading from and storing to the callers' arrays, per lane type.
template <class F>
V<F> Load(const Vec3* v);
template <class F>
Q<F> Load(const Quat* q);
template <>
inline V<F4> Load<F4>(const Vec3* v) {
  return Load4(v);
}
template <>
inline Q<F4> Load<F4>(const Quat* q) {
  return Load4(q);
}
inline void Store(const Q<F4>& q, Quat* out) { Store4(q, out); }
inline void StoreLanes(float* out, F4 v) { _mm_storeu_ps(out, v.v); }

// Writes the answers; a lane marked in `fallback` is answered by LookRotationUp(along[j], current[j]).
template <class F>
void Store(const Q<F>& q, F fallback, const V<F>& along, const Quat* current, Quat* out) {
  Store(q, out);
  const int redo = Mask(fallback);
  if (redo == 0) return;
  constexpr std::size_t n = kLanes<F>;
  float fx[n], fy[n], fz[n];
  StoreLanes(fx, along.x);
  StoreLanes(fy, along.y);
  StoreLanes(fz, along.z);
  for (std::size_t j = 0; j < n; ++j) {
    if ((redo & (1 << j)) != 0) out[j] = LookRotationUpOf(fx[j], fy[j], fz[j], current[j]);
  }
}

template <class F>
void LookLanes(const Vec3* forward, const Quat* current, Quat* out) {
  const V<F> f = Load<F>(forward);
  F fallback;
  const Q<F> q = LookUp(f, fallback);
  Store(q, fallback, f, current, out);
}

template <class F>
void TurnLanes(const Quat* current, const Vec3* goal, float t, Quat* out) {
  const V<F> c = Rotate(Load<F>(current), Splat<F>(kForward));
  const V<F> along = Add(c, Mul(Sub(Load<F>(goal), c), Splat<F>(t)));
  F fallback;
  const Q<F> q = LookUp(along, fallback);
  Store(q, fallback, along, current, out);
}

#endif

}  // namespace
}  // namespace engine
