// The damage interface: what the character's bullets and the explosions hurt. Enemies and explosive props
// implement it; whoever hits first names the part it struck, then deals the hit.
#pragma once

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/math/math.h"

namespace railshot {

/// Something that takes hits. Found on a struck collider's object or its nearest ancestor that has one
/// (`GetComponentInParent<IDamagable>()`).
class IDamagable {
 public:
  /// The part that the coming hit struck (a bone's transform); set just before `Hit`.
  virtual void SetHitObject(engine::Transform* hitObject) = 0;
  /// A hit of `damage` coming along `direction`: a unit vector, or zero when the attacker has none.
  virtual void Hit(float damage, engine::Vec3 direction) = 0;
  /// The damaged thing's own scene object.
  virtual engine::GameObject& SceneObject() = 0;

 protected:
  IDamagable() = default;
  IDamagable(const IDamagable&) = default;
  IDamagable& operator=(const IDamagable&) = default;
  ~IDamagable() = default;
};

}  // namespace railshot
