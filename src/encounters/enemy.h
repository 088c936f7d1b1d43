// An enemy of an encounter: joins its encounter at the level start, turns to the character and shoots
// while the encounter runs, takes hits through the damage interface, and dies as a ragdoll.
#pragma once

#include "destruction/damagable.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/math/math.h"
#include "engine/render/material.h"
#include "engine/scene/declare.h"
#include "engine/scene/field_traits.h"

namespace railshot {

namespace Actions {
class Action;
}
class EnemyAimIK;
class EnemyAnimator;
class EnemyPathMover;
class EnemyWeapon;
class Ragdoll;

/// Whether an enemy still fights: `idle` until it dies, `die` afterwards (`shooted` is never entered).
enum class ShootState { idle = 0, shooted = 1, die = 2 };
inline std::span<const engine::EnumEntry> EnumEntries(ShootState) {
  static constexpr engine::EnumEntry kEntries[] = {{"idle", 0}, {"shooted", 1}, {"die", 2}};
  return kEntries;
}

/// One enemy placed in a level.
class Enemy : public engine::Component, public IDamagable {
 public:
  static void Declare(engine::TypeBuilder<Enemy>& t);

  /// Called by its encounter before the first frame: remembers the encounter, finds its companions, mounts
  /// the weapon, draws the first shot countdown.
  void Init(Actions::Action* action);
  /// Called when its encounter starts: the enemy is in the fight (unless it is dead already).
  void StartAction();
  /// Called when its encounter ends: stands down 1.5 s of real time later.
  void EndAction();
  /// The encounter that initialised this enemy.
  Actions::Action* Action() const { return _action.Get(); }
  /// While fighting: turns to the character, counts down to the next shot, shows the warning, shoots, and
  /// dies when it has strayed too far.
  void Update(const engine::Frame& f) override;

  // The damage interface.
  void SetHitObject(engine::Transform* hitObject) override;
  void Hit(float damage, engine::Vec3 direction) override;
  engine::GameObject& SceneObject() override { return gameObject(); }

  ShootState GetShootState() const { return shootState; }
  void SetShootState(ShootState state) { shootState = state; }
  bool Dead() const { return shootState == ShootState::die; }
  /// True while the enemy takes part in a running encounter.
  bool ActiveShoot() const { return _activeShoot; }
  /// Current health.
  float Hp() const { return _curHp; }
  /// Seconds of real time until the next shot.
  float ShootCooldown() const { return _curShootCooldown; }
  /// The weapon template it mounts.
  const engine::TemplateRef& WeaponTemplate() const { return _weaponTemplate; }
  /// The mounted weapon, once initialised.
  EnemyWeapon* Weapon() const { return _weapon.Get(); }
  /// The part that the next push lands on.
  engine::Transform* HitObject() const { return _hitObject.Get(); }
  /// Where a player aims at this enemy: the world position of its chest bone (its own position when the
  /// figure has no bone named "Chest").
  engine::Vec3 ChestPosition() const;

  /// Fires once: asks the encounter whether this shot may hurt, fires the weapon, triggers the kick.
  void Shoot();
  /// Pushes the body part last hit along `direction` (scaled by _dieMultipleForce and 3000, as an
  /// acceleration); a part without a body of its own passes the push to the nearest body above it.
  void AddHitForce(engine::Vec3 direction);
  /// The end of the enemy's own path: its end animation and, if asked, a turn to the camera.
  void OnEndPath();
  /// Turns, over half a second, to face the camera horizontally.
  void LookAtPlayer();

 private:
  engine::Routine EndActionDelay();
  engine::Routine DieRagdollFix(engine::Vec3 direction);
  void TraceEnemy(const char* event);

  // Scene data.
  engine::Ref<engine::Transform> _weaponPoint;
  engine::Ref<engine::GameObject> _warning;
  engine::MaterialRef _deadMaterial;
  engine::TemplateRef _weaponTemplate;
  float _shootCooldownMin = 0.8f;
  float _shootCooldownMax = 1.2f;
  bool _rotateBodyToPlayer = true;
  float _hp = 100;
  engine::Vec2 _dieMultipleForce{1, 1};

  // Run-time state.
  engine::Ref<Ragdoll> _ragdoll;
  engine::Ref<EnemyWeapon> _weapon;
  engine::Ref<EnemyAimIK> _aimIK;
  engine::Ref<Actions::Action> _action;
  engine::Ref<EnemyPathMover> _pathMover;
  engine::Ref<EnemyAnimator> _animator;
  engine::Ref<engine::Transform> _hitObject;
  ShootState shootState = ShootState::idle;
  float _curHp = 0;
  float _curShootCooldown = 0;
  bool _activeShoot = false;
  bool _showWarning = false;
  engine::Vec3 _startPosition{0, 0, 0};
};

}  // namespace railshot
