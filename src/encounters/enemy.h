// An enemy of an encounter: joins its encounter at the level start, turns to the character and shoots
// while the encounter runs, takes hits through the damage interface, and dies as a ragdoll.
#pragma once

#include "destruction/damagable.h"
#include "engine/core/component.h"
#include "engine/math/math.h"
#include "engine/scene/declare.h"
#include "engine/scene/field_traits.h"

namespace railshot {

namespace Actions {
class Action;
}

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

  /// Called by its encounter before the first frame: remembers the encounter, mounts the weapon, draws the
  /// first shot countdown.
  void Init(Actions::Action* action);
  /// Called when its encounter starts: the enemy is in the fight.
  void StartAction();
  /// Called when its encounter ends: stands down 1.5 s of real time later.
  void EndAction();
  /// The encounter that initialised this enemy.
  Actions::Action* Action() const { return _action.Get(); }

  // The damage interface.
  void SetHitObject(engine::Transform* hitObject) override;
  void Hit(float damage, engine::Vec3 direction) override;
  engine::GameObject& SceneObject() override { return gameObject(); }

  ShootState GetShootState() const { return shootState; }
  bool Dead() const { return shootState == ShootState::die; }
  /// Where a player aims at this enemy: the world position of its chest bone (its own position when the
  /// figure has no bone named "Chest").
  engine::Vec3 ChestPosition() const;

 private:
  engine::Routine EndActionDelay();

  engine::Ref<Actions::Action> _action;
  ShootState shootState = ShootState::idle;
  float _hp = 100;
  float _curHp = 0;
  bool _activeShoot = false;
};

}  // namespace railshot
