// Math conventions of the engine: left-handed axes (x right, y up, z forward), degrees, Euler order z-x-y.
// Owns the vector and rotation helpers over GLM; transforms, paths and physics build on them.
#pragma once

#include <algorithm>
#include <cmath>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

/// World up (+y).
inline constexpr Vec3 kUp{0.0f, 1.0f, 0.0f};
/// World down (-y).
inline constexpr Vec3 kDown{0.0f, -1.0f, 0.0f};
/// World forward (+z), the direction the rail camera looks by default.
inline constexpr Vec3 kForward{0.0f, 0.0f, 1.0f};
/// World back (-z).
inline constexpr Vec3 kBack{0.0f, 0.0f, -1.0f};
/// World right (+x).
inline constexpr Vec3 kRight{1.0f, 0.0f, 0.0f};
/// World left (-x).
inline constexpr Vec3 kLeft{-1.0f, 0.0f, 0.0f};
/// The zero vector.
inline constexpr Vec3 kZero{0.0f, 0.0f, 0.0f};
/// The vector (1, 1, 1).
inline constexpr Vec3 kOne{1.0f, 1.0f, 1.0f};
/// Vectors this short or shorter count as zero: they normalise to zero and have no angle.
inline constexpr float kNormalizeEpsilon = 0.00001f;
/// The rotation that leaves everything as it is.
inline constexpr Quat kIdentity = glm::identity<Quat>();
/// Multiply degrees by this to get radians.
inline constexpr float kDegToRad = 0.017453292519943295f;
/// Multiply radians by this to get degrees.
inline constexpr float kRadToDeg = 57.29577951308232f;

/// Clamps v to [lo, hi].
inline float Clamp(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }
/// Clamps v to [0, 1].
inline float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }

/// a + (b - a) * t without clamping t, so callers can extrapolate.
inline float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
/// a + (b - a) * t without clamping t.
inline Vec3 LerpUnclamped(const Vec3& a, const Vec3& b, float t) { return a + (b - a) * t; }
/// Blend from a to b with t clamped to [0, 1].
inline float Lerp(float a, float b, float t) { return LerpUnclamped(a, b, Clamp01(t)); }
/// Blend from a to b with t clamped to [0, 1].
inline Vec3 Lerp(const Vec3& a, const Vec3& b, float t) { return LerpUnclamped(a, b, Clamp01(t)); }

/// Standard dot product.
inline float Dot(const Vec3& a, const Vec3& b) { return glm::dot(a, b); }
/// Standard cross product: Cross(kUp, kForward) == kRight.
inline Vec3 Cross(const Vec3& a, const Vec3& b) { return glm::cross(a, b); }
/// Euclidean length.
inline float Length(const Vec3& v) { return glm::length(v); }
/// Euclidean distance between two points.
inline float Distance(const Vec3& a, const Vec3& b) { return glm::length(b - a); }

/// Unit vector along v, or the zero vector when v is no longer than kNormalizeEpsilon.
inline Vec3 Normalize(const Vec3& v) {
  // Compared squared so the test of an exact-threshold vector does not depend on sqrt rounding.
  const float sq = glm::dot(v, v);
  if (sq <= kNormalizeEpsilon * kNormalizeEpsilon) return kZero;
  return v / std::sqrt(sq);
}

/// True when a and b are closer than kNormalizeEpsilon.
inline bool ApproxEqual(const Vec3& a, const Vec3& b) {
  const Vec3 d = a - b;
  return glm::dot(d, d) < 1e-10f;
}

/// v with its component along normal removed; v itself when normal is (near) zero.
inline Vec3 ProjectOnPlane(const Vec3& v, const Vec3& normal) {
  const float sq = glm::dot(normal, normal);
  if (sq <= kNormalizeEpsilon * kNormalizeEpsilon) return v;
  return v - normal * (glm::dot(v, normal) / sq);
}

/// Ease in and out: 4t³ below one half, 1 - (2(1 - t))³ / 2 above. t is not clamped.
inline float InOutCubic(float t) {
  if (t < 0.5f) return 4.0f * t * t * t;
  const float u = 2.0f * (1.0f - t);
  return 1.0f - 0.5f * u * u * u;
}

/// Steps current towards target by at most maxDelta, landing exactly on it; negative maxDelta stays put.
inline float MoveTowards(float current, float target, float maxDelta) {
  maxDelta = std::max(maxDelta, 0.0f);
  const float diff = target - current;
  if (std::abs(diff) <= maxDelta) return target;
  return current + (diff > 0.0f ? maxDelta : -maxDelta);
}
/// Steps current towards target by at most maxDelta of distance, landing exactly on target.
Vec3 MoveTowards(const Vec3& current, const Vec3& target, float maxDelta);

/// Unsigned angle between a and b in degrees, in [0, 180]; 0 when either is (near) zero.
float Angle(const Vec3& a, const Vec3& b);
/// Angle(from, to), negative when cross(from, to) points against axis.
float SignedAngle(const Vec3& from, const Vec3& to, const Vec3& axis);
/// Shortest signed turn from angle a to angle b in degrees, in (-180, 180].
float DeltaAngle(float a, float b);

/// Rotation of degrees about axis (normalised here; a zero axis gives identity).
Quat AngleAxis(float degrees, const Vec3& axis);
/// Rotation that turns z about forward, then x about right, then y about up (degrees).
Quat Euler(float x, float y, float z);
/// Euler(degrees.x, degrees.y, degrees.z).
inline Quat Euler(const Vec3& degrees) { return Euler(degrees.x, degrees.y, degrees.z); }
/// Inverse of Euler, each angle in [0, 360); at x = ±90° the roll is folded into yaw and z is 0.
Vec3 ToEuler(const Quat& q);

/// The rotated +z axis.
inline Vec3 Forward(const Quat& q) { return q * kForward; }
/// The rotated +y axis.
inline Vec3 Up(const Quat& q) { return q * kUp; }
/// The rotated +x axis.
inline Vec3 Right(const Quat& q) { return q * kRight; }

/// Rotation with +z along forward and +y as close to up as possible; identity for zero forward.
/// When forward is parallel to up the right axis falls back to world right.
Quat LookRotation(const Vec3& forward, const Vec3& up = kUp);
/// As LookRotation, but when forward is parallel to up the right axis comes from current, keeping its yaw.
Quat LookRotation(const Vec3& forward, const Vec3& up, const Quat& current);
/// LookRotation(forward, kUp, current) for world up, for less: up needs no normalising, and current is only
/// read when forward is vertical. Gives the same rotation to the bit.
Quat LookRotationUp(const Vec3& forward, const Quat& current);
/// Shortest rotation taking direction from onto direction to; identity when either is zero.
Quat FromToRotation(const Vec3& from, const Vec3& to);

/// Normalised linear blend along the shorter arc, t not clamped.
Quat RotationBlendUnclamped(const Quat& a, const Quat& b, float t);
/// Normalised linear blend along the shorter arc, t clamped to [0, 1].
inline Quat RotationBlend(const Quat& a, const Quat& b, float t) {
  return RotationBlendUnclamped(a, b, Clamp01(t));
}
/// Spherical blend along the shorter arc, t clamped to [0, 1].
Quat Slerp(const Quat& a, const Quat& b, float t);
/// Turns from towards to by at most maxDegrees, landing exactly on to.
Quat RotateTowards(const Quat& from, const Quat& to, float maxDegrees);
/// Angle in degrees of the rotation taking a to b, in [0, 180].
float QuatAngle(const Quat& a, const Quat& b);

}  // namespace engine
