// Rotation and angle helpers that are too long to inline: Euler decomposition, look and blend rotations.
// Vector basics live inline in math.h; nothing here keeps state.
#include "engine/math/math.h"

namespace engine {
namespace {

// Below this cos(x) the Euler decomposition treats the rotation as gimbal locked. Float quaternions
// built at exactly ±90° come out with cos(x) up to about 3e-7; folding roll into yaw below the cut
// moves the rotation by no more than the cut itself (in radians), well under float noise that matters.
constexpr double kGimbalCos = 2e-6;

// Builds a quaternion by field so the code does not depend on GLM's constructor argument order.
Quat MakeQuat(float w, float x, float y, float z) {
  Quat q;
  q.w = w;
  q.x = x;
  q.y = y;
  q.z = z;
  return q;
}

// Wraps degrees into [0, 360); values that round up to 360 in float become 0.
float Wrap360(double degrees) {
  double d = std::fmod(degrees, 360.0);
  if (d < 0.0) d += 360.0;
  const float f = static_cast<float>(d);
  return (f >= 360.0f || f == 0.0f) ? 0.0f : f;  // also turns -0 into 0
}

// Rotation from an orthonormal right/up/forward frame.
Quat FromBasis(const Vec3& right, const Vec3& up, const Vec3& forward) {
  return glm::normalize(glm::quat_cast(glm::mat3(right, up, forward)));
}

// Right axis for looking along f when no up hint helps: world right, or failing that the right of a
// level look along f (f itself along world right).
Vec3 FallbackRight(const Vec3& f) {
  const Vec3 r = Normalize(ProjectOnPlane(kRight, f));
  if (r != kZero) return r;
  return Normalize(Cross(kUp, f));
}

Quat LookAlong(const Vec3& f, const Vec3& right) { return FromBasis(right, Cross(f, right), f); }

}  // namespace

Vec3 MoveTowards(const Vec3& current, const Vec3& target, float maxDelta) {
  maxDelta = std::max(maxDelta, 0.0f);
  const Vec3 diff = target - current;
  const float dist = Length(diff);
  if (dist <= maxDelta) return target;
  return current + diff * (maxDelta / dist);
}

float Angle(const Vec3& a, const Vec3& b) {
  const float limit = kNormalizeEpsilon * kNormalizeEpsilon;
  if (Dot(a, a) <= limit || Dot(b, b) <= limit) return 0.0f;
  // atan2 stays exact for tiny and near-opposite angles where acos of a rounded dot would not.
  return std::atan2(Length(Cross(a, b)), Dot(a, b)) * kRadToDeg;
}

float SignedAngle(const Vec3& from, const Vec3& to, const Vec3& axis) {
  const float angle = Angle(from, to);
  return Dot(Cross(from, to), axis) >= 0.0f ? angle : -angle;
}

float DeltaAngle(float a, float b) {
  float d = std::fmod(b - a, 360.0f);
  if (d > 180.0f) d -= 360.0f;
  if (d <= -180.0f) d += 360.0f;
  return d;
}

Quat AngleAxis(float degrees, const Vec3& axis) {
  const Vec3 n = Normalize(axis);
  if (n == kZero) return kIdentity;
  return glm::angleAxis(degrees * kDegToRad, n);
}

Quat Euler(float x, float y, float z) {
  return AngleAxis(y, kUp) * AngleAxis(x, kRight) * AngleAxis(z, kForward);
}

Vec3 ToEuler(const Quat& q) {
  // Worked in double from the normalised quaternion so angles near the gimbal stay accurate.
  double w = q.w, x = q.x, y = q.y, z = q.z;
  const double n = std::sqrt(w * w + x * x + y * y + z * z);
  if (n == 0.0) return kZero;
  w /= n;
  x /= n;
  y /= n;
  z /= n;
  // Rotation matrix entries m_rc (row r, column c) of R = Ry * Rx * Rz.
  const double m00 = 1.0 - 2.0 * (y * y + z * z);
  const double m02 = 2.0 * (x * z + w * y);
  const double m10 = 2.0 * (x * y + w * z);
  const double m11 = 1.0 - 2.0 * (x * x + z * z);
  const double m12 = 2.0 * (y * z - w * x);
  const double m20 = 2.0 * (x * z - w * y);
  const double m22 = 1.0 - 2.0 * (x * x + y * y);

  // m12 = -sin(pitch) and (m10, m11) = cos(pitch) * (sin roll, cos roll).
  const double cos_x = std::sqrt(m10 * m10 + m11 * m11);
  const double pitch = std::atan2(-m12, cos_x);
  double yaw = 0.0;
  double roll = 0.0;
  if (cos_x > kGimbalCos) {
    yaw = std::atan2(m02, m22);
    roll = std::atan2(m10, m11);
  } else {
    // Looking straight up or down only yaw ∓ roll is defined; keep roll at 0 and give it all to yaw.
    yaw = std::atan2(-m20, m00);
  }
  constexpr double kToDeg = 57.29577951308232;
  return Vec3(Wrap360(pitch * kToDeg), Wrap360(yaw * kToDeg), Wrap360(roll * kToDeg));
}

Quat LookRotation(const Vec3& forward, const Vec3& up) {
  const Vec3 f = Normalize(forward);
  if (f == kZero) return kIdentity;
  Vec3 r = Normalize(Cross(Normalize(up), f));
  if (r == kZero) r = FallbackRight(f);
  return LookAlong(f, r);
}

Quat LookRotation(const Vec3& forward, const Vec3& up, const Quat& current) {
  const Vec3 f = Normalize(forward);
  if (f == kZero) return kIdentity;
  Vec3 r = Normalize(Cross(Normalize(up), f));
  if (r == kZero) r = Normalize(ProjectOnPlane(Right(current), f));
  if (r == kZero) r = FallbackRight(f);
  return LookAlong(f, r);
}

Quat LookRotationUp(const Vec3& forward, const Quat& current) {
  const Vec3 f = Normalize(forward);
  if (f == kZero) return kIdentity;
  // Normalising world up would give it back unchanged, so the steps below are LookRotation's own.
  Vec3 r = Normalize(Cross(kUp, f));
  if (r == kZero) r = Normalize(ProjectOnPlane(Right(current), f));
  if (r == kZero) r = FallbackRight(f);
  return LookAlong(f, r);
}

Quat FromToRotation(const Vec3& from, const Vec3& to) {
  const Vec3 a = Normalize(from);
  const Vec3 b = Normalize(to);
  if (a == kZero || b == kZero) return kIdentity;
  const float d = Dot(a, b);
  if (d < -1.0f + 1e-6f) {
    // Opposite directions: any axis across a works; turning about (projected) up keeps a level
    // heading upright instead of flipping it over.
    Vec3 axis = Normalize(ProjectOnPlane(kUp, a));
    if (axis == kZero) axis = Normalize(ProjectOnPlane(kRight, a));
    return glm::angleAxis(glm::pi<float>(), axis);
  }
  // Half-way quaternion trick: (1 + cos, sin * axis) normalised is the rotation by the full angle.
  const Vec3 c = Cross(a, b);
  return glm::normalize(MakeQuat(1.0f + d, c.x, c.y, c.z));
}

Quat RotationBlendUnclamped(const Quat& a, const Quat& b, float t) {
  const Quat end = glm::dot(a, b) < 0.0f ? -b : b;
  const Quat mixed = a * (1.0f - t) + end * t;
  const float sq = glm::dot(mixed, mixed);
  if (sq <= 1e-12f) return a;
  return mixed / std::sqrt(sq);
}

Quat Slerp(const Quat& a, const Quat& b, float t) {
  // glm::slerp already takes the shorter arc and falls back to a linear blend for tiny angles.
  return glm::slerp(a, b, Clamp01(t));
}

Quat RotateTowards(const Quat& from, const Quat& to, float maxDegrees) {
  const float angle = QuatAngle(from, to);
  if (angle <= std::max(maxDegrees, 0.0f)) return to;
  return Slerp(from, to, maxDegrees / angle);
}

float QuatAngle(const Quat& a, const Quat& b) {
  // Angle of the relative rotation; atan2 keeps small angles exact where acos(dot) would not.
  const Quat d = glm::conjugate(a) * b;
  const float s = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  return 2.0f * std::atan2(s, std::abs(d.w)) * kRadToDeg;
}

}  // namespace engine
