// The grouped look rotation: the same operations as LookRotationUp, in the same order for each direction,
// four to a vector register (SSE2) or in small scalar groups. Vertical and zero directions go through
// LookRotationUp itself.
#include "engine/math/look_rotations.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine {
namespace {

// The turned facing of one: what TurnsTowardsUp looks along.
Vec3 Turned(const Quat& current, const Vec3& goal, float t) {
  const Vec3 c = current * kForward;
  return c + (goal - c) * t;
}

#if defined(__SSE2__)

// Packed single floats round each operation exactly as scalar ones do, so the lanes give the scalar
// answers bit for bit as long as every operation below is the one glm performs, in its order. The
// build keeps floating-point contraction off on this path (no FMA), as it does for the scalar code.
// One register of four lanes, wrapped so that templates may take it as an argument.
struct F4 {
  __m128 v;
};

F4 Add(F4 a, F4 b) { return {_mm_add_ps(a.v, b.v)}; }
F4 Sub(F4 a, F4 b) { return {_mm_sub_ps(a.v, b.v)}; }
F4 Mul(F4 a, F4 b) { return {_mm_mul_ps(a.v, b.v)}; }
F4 Div(F4 a, F4 b) { return {_mm_div_ps(a.v, b.v)}; }
F4 Sqrt(F4 a) { return {_mm_sqrt_ps(a.v)}; }
F4 Le(F4 a, F4 b) { return {_mm_cmple_ps(a.v, b.v)}; }
F4 Gt(F4 a, F4 b) { return {_mm_cmpgt_ps(a.v, b.v)}; }
F4 Or(F4 a, F4 b) { return {_mm_or_ps(a.v, b.v)}; }
// Lane by lane: a where the mask is set, b elsewhere.
F4 Select(F4 mask, F4 a, F4 b) { return {_mm_or_ps(_mm_and_ps(mask.v, a.v), _mm_andnot_ps(mask.v, b.v))}; }

// Eight lanes as two registers worked side by side: one look rotation is a long chain of square roots
// and divisions, and two independent chains keep the units busy while each waits.
struct F8 {
  F4 a, b;
};
F8 Add(F8 x, F8 y) { return {Add(x.a, y.a), Add(x.b, y.b)}; }
F8 Sub(F8 x, F8 y) { return {Sub(x.a, y.a), Sub(x.b, y.b)}; }
F8 Mul(F8 x, F8 y) { return {Mul(x.a, y.a), Mul(x.b, y.b)}; }
F8 Div(F8 x, F8 y) { return {Div(x.a, y.a), Div(x.b, y.b)}; }
F8 Sqrt(F8 x) { return {Sqrt(x.a), Sqrt(x.b)}; }
F8 Le(F8 x, F8 y) { return {Le(x.a, y.a), Le(x.b, y.b)}; }
F8 Gt(F8 x, F8 y) { return {Gt(x.a, y.a), Gt(x.b, y.b)}; }
F8 Or(F8 x, F8 y) { return {Or(x.a, y.a), Or(x.b, y.b)}; }
F8 Select(F8 m, F8 x, F8 y) { return {Select(m.a, x.a, y.a), Select(m.b, x.b, y.b)}; }
// The lanes' signs as bits, lane 0 lowest.
int Mask(F4 m) { return _mm_movemask_ps(m.v); }
int Mask(F8 m) { return Mask(m.a) | (Mask(m.b) << 4); }

template <class F>
F Splat(float v);
template <>
F4 Splat<F4>(float v) {
  return {_mm_set1_ps(v)};
}
template <>
F8 Splat<F8>(float v) {
  return {Splat<F4>(v), Splat<F4>(v)};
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

// LookRotationUp of four or eight facings, where `fallback` collects the lanes it must answer alone (zero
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

// Loading and storing four or eight at a time, from and to the callers' arrays of vectors and
// quaternions, turned between one element per register and one component per register.
V<F4> Load4(const Vec3* v) {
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
Q<F4> Load4(const Quat* q) {
  __m128 x = _mm_loadu_ps(&q[0].x);
  __m128 y = _mm_loadu_ps(&q[1].x);
  __m128 z = _mm_loadu_ps(&q[2].x);
  __m128 w = _mm_loadu_ps(&q[3].x);
  _MM_TRANSPOSE4_PS(x, y, z, w);
  return {{x}, {y}, {z}, {w}};
}
void Store4(const Q<F4>& q, Quat* out) {
  __m128 a = q.x.v, b = q.y.v, c = q.z.v, d = q.w.v;
  _MM_TRANSPOSE4_PS(a, b, c, d);
  _mm_storeu_ps(&out[0].x, a);
  _mm_storeu_ps(&out[1].x, b);
  _mm_storeu_ps(&out[2].x, c);
  _mm_storeu_ps(&out[3].x, d);
}

template <class F>
V<F> Load(const Vec3* v);
template <>
V<F4> Load<F4>(const Vec3* v) {
  return Load4(v);
}
template <>
V<F8> Load<F8>(const Vec3* v) {
  const V<F4> lo = Load4(v), hi = Load4(v + 4);
  return {{lo.x, hi.x}, {lo.y, hi.y}, {lo.z, hi.z}};
}
template <class F>
Q<F> Load(const Quat* q);
template <>
Q<F4> Load<F4>(const Quat* q) {
  return Load4(q);
}
template <>
Q<F8> Load<F8>(const Quat* q) {
  const Q<F4> lo = Load4(q), hi = Load4(q + 4);
  return {{lo.x, hi.x}, {lo.y, hi.y}, {lo.z, hi.z}, {lo.w, hi.w}};
}
void Store(const Q<F4>& q, Quat* out) { Store4(q, out); }
void Store(const Q<F8>& q, Quat* out) {
  Store4({q.x.a, q.y.a, q.z.a, q.w.a}, out);
  Store4({q.x.b, q.y.b, q.z.b, q.w.b}, out + 4);
}
void StoreLanes(float* out, F4 v) { _mm_storeu_ps(out, v.v); }
void StoreLanes(float* out, F8 v) {
  StoreLanes(out, v.a);
  StoreLanes(out + 4, v.b);
}
template <class F>
constexpr std::size_t kLanes = sizeof(F) / sizeof(float);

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
    if ((redo & (1 << j)) != 0) out[j] = LookRotationUp(Vec3(fx[j], fy[j], fz[j]), current[j]);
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

void LookRotationsUp(const Vec3* forward, const Quat* current, Quat* out, std::size_t n) {
  std::size_t i = 0;
#if defined(__SSE2__)
  for (; i + 8 <= n; i += 8) LookLanes<F8>(forward + i, current + i, out + i);
  for (; i + 4 <= n; i += 4) LookLanes<F4>(forward + i, current + i, out + i);
#endif
  for (; i < n; ++i) out[i] = LookRotationUp(forward[i], current[i]);
}

void TurnsTowardsUp(const Quat* current, const Vec3* goal, float t, Quat* out, std::size_t n) {
  std::size_t i = 0;
#if defined(__SSE2__)
  for (; i + 8 <= n; i += 8) TurnLanes<F8>(current + i, goal + i, t, out + i);
  for (; i + 4 <= n; i += 4) TurnLanes<F4>(current + i, goal + i, t, out + i);
#endif
  for (; i < n; ++i) out[i] = LookRotationUp(Turned(current[i], goal[i], t), current[i]);
}

}  // namespace engine
