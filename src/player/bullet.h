// The character's bullet: flies straight at a fixed speed, ray-tests the stretch flown each frame, and on its
// first hit deals damage, breaks, pushes or flies on through glass; it ends at its hit or after 100 units
// and kills the enemies close to where it ends. What it hits reacts on its own (Enemy, props, Glass).
#pragma once

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/transform.h"
#include "engine/math/math.h"
#include "engine/scene/declare.h"
#include "engine/scene/field_traits.h"

namespace railshot {

/// The projectile of the character's weapon (on the bullet template).
class Bullet : public engine::Component {
 public:
  /// How far a bullet flies.
  static constexpr float kRange = 100;
  /// The push along its flight given to a loose body it hits.
  static constexpr float kPushForce = 10000;
  /// Game seconds before an ended bullet and its detached trail are removed.
  static constexpr double kRemoveDelay = 2;

  static void Declare(engine::TypeBuilder<Bullet>& t);

  /// Aims the new bullet at `endPos` and launches it; its first step runs at once. When `endPos` is where
  /// the bullet is, it flies along `muzzleForward` instead.
  void Init(engine::Vec3 endPos, engine::Vec3 muzzleForward = engine::kForward);
  /// True once it has ended (hit or range).
  bool Ended() const { return _destroyed; }
  float TravelDistance() const { return _travelDist; }

 private:
  engine::Routine MoveAnim(engine::Vec3 direction);
  void Raycast();
  void Destroy(engine::Vec3 point, const char* reason);

  engine::LayerMask _checkLayers;
  float speed = 300;
  float damage = 100;
  float _blastWaveRadius = 1;
  engine::Ref<engine::Transform> _trail;
  engine::Vec3 lastPosition{0, 0, 0};
  bool _destroyed = false;
  float _travelDist = 0;
};

}  // namespace railshot
