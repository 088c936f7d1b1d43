// Conversions between the engine's GLM values and Bullet's; only the physics sources include this file.
// Both sides use the same quaternion algebra, so handedness needs no flips here.
#pragma once

#include <btBulletDynamicsCommon.h>

#include "engine/math/math.h"

namespace engine {

inline btVector3 ToBt(Vec3 v) { return btVector3(v.x, v.y, v.z); }
inline Vec3 FromBt(const btVector3& v) { return Vec3(v.x(), v.y(), v.z()); }
inline btQuaternion ToBt(Quat q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline Quat FromBt(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }
/// A rigid placement from a world position and rotation (scale never reaches Bullet).
inline btTransform PoseOf(Vec3 position, Quat rotation) {
  return btTransform(ToBt(glm::normalize(rotation)), ToBt(position));
}

}  // namespace engine
