// The base of explosive props: the first hit of any strength sets the prop off once, killing the enemies
// and reaching the props within its radius. What is left of the prop afterwards is its kind's (Barrel,
// Helicopter); the effect and the sound are the Particles' and the SoundManager's.
#pragma once

#include "destruction/damagable.h"
#include "engine/core/component.h"
#include "engine/core/debug_draw.h"
#include "engine/core/ref.h"
#include "engine/math/math.h"
#include "engine/scene/declare.h"

namespace railshot {

/// An explosive prop.
class HitExplosion : public engine::Component, public IDamagable {
 public:
  static void Declare(engine::TypeBuilder<HitExplosion>& t);

  /// The explosion's centre in the world: the position plus `centerOfObject` turned with the prop.
  engine::Vec3 CenterOfObject() const;
  /// Sets the prop off without damage or direction (an explosion reaching it).
  void Hit() { Hit(0, engine::kZero); }
  /// Explodes once: the effect, the sound, the enemies and then the props within the radius.
  void Hit(float damage, engine::Vec3 direction) override;
  void SetHitObject(engine::Transform* part) override { hitObject = part; }
  engine::GameObject& SceneObject() override { return gameObject(); }
  /// True once it has exploded.
  bool Exploded() const { return destroyed; }
  /// The radius and the centre, in red.
  void DrawGizmos(engine::DebugDraw& draw) const override;

  // Scene data.
  float explosionRadius = 3;
  engine::Vec3 centerOfObject{0, 0, 0};

 protected:
  /// Runs the explosion when it has not happened yet; true when it ran now.
  bool Explode();

  bool destroyed = false;
  engine::Ref<engine::Transform> hitObject;
};

}  // namespace railshot
