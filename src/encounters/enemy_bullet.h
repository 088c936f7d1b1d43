// An enemy's visible, slow bullet: aimed ahead of the running character when it may hurt, turned a few
// degrees aside when not, flying on game time for 100 units. Who may hurt is the encounter's call.
#pragma once

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/transform.h"
#include "engine/math/math.h"
#include "engine/scene/declare.h"

namespace railshot {

/// On the root of an enemy bullet template.
class EnemyBullet : public engine::Component {
 public:
  static void Declare(engine::TypeBuilder<EnemyBullet>& t);

  /// Called by the weapon right after creating the bullet at the muzzle: aims it (with lead when it may hurt,
  /// aside when not).
  void Init(bool damagePlayer);
  /// Flies forward on game time; a damaging bullet tests its way for the character and glass.
  void Update(const engine::Frame& f) override;

  /// Whether this bullet may hurt the character.
  bool DamagePlayer() const { return _damagePlayer; }
  /// Units flown so far.
  float TravelDistance() const { return _travelDistance; }
  /// Units per second of game time.
  float Speed() const { return _speed; }

 private:
  void Raycast();
  void Destroy(const char* reason);

  float _speed = 10;
  float _damage = 10;
  engine::Ref<engine::Transform> _trail;
  bool _damagePlayer = false;
  engine::Vec3 _lastPosition{0, 0, 0};
  float _travelDistance = 0;
  bool _ended = false;
};

}  // namespace railshot
