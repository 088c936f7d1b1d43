// The character: wires up its parts, starts the run with the game, switches its parts between flight and
// aiming at encounters, turns taps into shots, takes damage, dies, breaks glass ahead and flies off at the
// end.
#pragma once

#include "engine/core/component.h"
#include "engine/math/math.h"
#include "engine/render/material.h"
#include "engine/scene/declare.h"
#include "engine/scene/field_traits.h"

namespace railshot {

class PathTrigger;
class PlayerAnimator;
class PlayerFlames;
class PlayerFootsIK;
class PlayerHandsIK;
class PlayerInertia;
class PlayerPathMover;
class PlayerWeaponController;
namespace Actions {
class Action;
}

/// The one character of a level; a singleton.
class Player : public engine::Component {
 public:
  static void Declare(engine::TypeBuilder<Player>& t);

  /// The level's character, or null.
  static Player* Instance() { return instance_.Get(); }

  /// When created: becomes the instance, finds and wires its parts, fills its health.
  void Awake() override;
  /// Before the first frame: listens to the game and the encounters, stands at the path's start.
  void Start() override;
  /// Every frame while alive: breaks glass straight ahead.
  void Update(const engine::Frame& f) override;

  /// An encounter comes within reach: the camera starts turning to it.
  void StartPreAction(Actions::Action* action);
  /// The end of the path: the level is won and the character flies straight on.
  void PathFinish();
  /// Applies a trigger's speed and camera changes.
  void OnPathTrigger(PathTrigger* trigger);
  /// Fires at the world point under a screen position (pixels), if ready.
  void Shoot(engine::Vec2 inputPosition, bool ignoreCoolDown);
  /// An enemy bullet arrived.
  void BulletHit(float damage);

  engine::Vec3 Position() const;
  engine::Quat Rotation() const;
  /// The path mover's current speed.
  float Speed() const;
  PlayerPathMover* PathMover() const { return _pathMover.Get(); }
  bool Alive() const { return _alive; }
  /// True from 0.5 s of real time after an encounter's start until its end: taps then fire.
  bool IsReadyToShoot() const { return _readyToShoot; }

 private:
  void Game_OnStartGameAction();
  void ActionController_OnStartAction(Actions::Action* action);
  void ActionController_OnEndAction(Actions::Action* action);
  void Die();
  engine::Routine StartDelay();
  engine::Routine ReadyToShoot();
  engine::Routine FinishAnim();

  static inline engine::Ref<Player> instance_;

  engine::MaterialRef _deadMaterial;
  engine::LayerMask _shootLayers;
  engine::LayerMask _glassLayer;
  float _hp = 100;
  engine::Ref<PlayerAnimator> _animator;
  engine::Ref<PlayerHandsIK> _handsIK;
  engine::Ref<PlayerFootsIK> _footsIK;
  engine::Ref<PlayerPathMover> _pathMover;
  engine::Ref<PlayerWeaponController> _weaponController;
  engine::Ref<PlayerInertia> _inertia;
  engine::Ref<PlayerFlames> _flames;
  bool _alive = true;
  float _curHp = 0;
  bool _readyToShoot = false;
  engine::RoutineHandle readyRoutine_;
};

}  // namespace railshot
