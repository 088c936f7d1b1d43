// The character's sequences: wiring, start, encounters, shots, damage, death, glass and the finish flight.
// Where the run goes is the path mover's; when encounters run is the controller's.
#include "player/player.h"

#include <algorithm>
#include <limits>

#include "camera/player_cam.h"
#include "destruction/glass.h"
#include "destruction/particles.h"
#include "encounters/action.h"
#include "encounters/action_controller.h"
#include "engine/core/world.h"
#include "engine/physics/physics_world.h"
#include "engine/render/camera.h"
#include "engine/render/figure_renderer.h"
#include "engine/scene/registry.h"
#include "game/game.h"
#include "path/path_trigger.h"
#include "player/player_animator.h"
#include "player/player_flames.h"
#include "player/player_foots_ik.h"
#include "player/player_hands_ik.h"
#include "player/player_inertia.h"
#include "player/player_path_mover.h"
#include "player/player_weapon_controller.h"
#include "ui/ui_controller.h"

namespace railshot {

namespace {
// Serves both as the length of the aiming ray and as the distance of the aim point when that ray
// meets nothing.
constexpr float kShotRange = 100;
constexpr float kGlassReach = 1.5f;
constexpr double kTrailsDelay = 1;
constexpr double kReadyDelay = 0.5;
// Counted in real time, while the flight's speed is applied in game time.
constexpr double kFinishFlightSeconds = 15;
constexpr float kFinishSpeed = 15;
}  // namespace

void Player::Declare(engine::TypeBuilder<Player>& t) {
  t.RS_FIELD(_deadMaterial)
      .RS_FIELD(_shootLayers)
      .RS_FIELD(_glassLayer)
      .RS_FIELD(_hp)
      .Positive()
      .RS_RUNTIME(_animator)
      .RS_RUNTIME(_handsIK)
      .RS_RUNTIME(_footsIK)
      .RS_RUNTIME(_pathMover)
      .RS_RUNTIME(_weaponController)
      .RS_RUNTIME(_inertia)
      .RS_RUNTIME(_flames)
      .RS_RUNTIME(_alive)
      .RS_RUNTIME(_curHp)
      .RS_RUNTIME(_readyToShoot)
      .RS_OP(BulletHit)
      .RS_OP(PathFinish)
      .NeedsInScene<Game>("reaching the end of the path wins the level and dying loses it")
      .NeedsInScene<UIController>("its health goes to the health bar at the start and at every hit")
      .NeedsInScene<Actions::ActionController>(
          "the points its path reaches start their encounters, and its death ends the current one")
      .NeedsInScene<PlayerCam>(
          "taps are aimed through the rig's camera, and encounters and camera triggers turn the rig")
      .WritesWorldPosition()
      .Check([](const Player& p, engine::Validation& v) {
        // Creation wires these parts; like every search for companions it skips inactive objects.
        if (!p.GetComponent<PlayerPathMover>()) {
          // The mover is required because Awake and Start use it without a null test, unlike the
          // animator, IK, inertia and flames. The rule is also stricter than the lookup: Awake
          // would accept a mover on a child, but that would move the child and not the character.
          v.Error(p, "",
                  "the character needs a PlayerPathMover on its own object: the mover carries the "
                  "character itself along the path");
        }
        // The weapon controller is required for the same reason: Awake and Shoot call it untested.
        if (!p.gameObject().GetComponentInChildrenOnceActive<PlayerWeaponController>()) {
          v.Error(p, "",
                  "the character needs a PlayerWeaponController on its object or an active object below it");
        }
      });
}

void Player::Awake() {
  // Set before the parts are initialised, so code reached from their Init calls can already find
  // the character through Instance().
  instance_ = this;
  _animator = GetComponentInChildren<PlayerAnimator>();
  if (_animator) _animator->Init(this);
  _pathMover = GetComponentInChildren<PlayerPathMover>();
  _pathMover->Init(this);
  // The hands, feet, inertia and flames are all looked up before any of them is wired, because
  // their Init calls receive each other. An absent part is passed on as null.
  _handsIK = GetComponentInChildren<PlayerHandsIK>();
  _footsIK = GetComponentInChildren<PlayerFootsIK>();
  _inertia = GetComponentInChildren<PlayerInertia>();
  _flames = GetComponentInChildren<PlayerFlames>();
  if (_handsIK) _handsIK->Init(this, _inertia.Get(), _flames.Get());
  if (_footsIK) _footsIK->Init(this, _inertia.Get());
  if (_inertia) _inertia->Init(this, _handsIK.Get(), _footsIK.Get());
  _weaponController = GetComponentInChildren<PlayerWeaponController>();
  _weaponController->Init(this, _handsIK.Get());
  _curHp = _hp;
}

void Player::Start() {
  Subscribe<&Player::Game_OnStartGameAction>(Game::OnStartGameAction);
  Subscribe<&Player::ActionController_OnStartAction>(Actions::ActionController::OnStartAction);
  Subscribe<&Player::ActionController_OnEndAction>(Actions::ActionController::OnEndAction);
  // The character is placed at the path's start here but moves only when the game's start event
  // calls StartMove.
  _pathMover->SetPosition(0);
  StartRoutine(StartDelay());
}

engine::Routine Player::StartDelay() {
  co_await engine::WaitGameSeconds(kTrailsDelay);
  // A character that died in its first game second (slow motion stretches it) keeps its trails out.
  if (_flames && _alive) _flames->SetTrailsActive(true);
}

void Player::Game_OnStartGameAction() {
  _pathMover->StartMove();
  UIController::Instance()->UpdateHp(_curHp);
}

void Player::ActionController_OnStartAction(Actions::Action* action) {
  if (_handsIK) _handsIK->StartAction(action);
  if (_animator) _animator->PlayAnim(action->StartAnimation());
  if (_inertia) _inertia->StartAction(action);
  if (_footsIK) _footsIK->StartAction();
  if (_flames) _flames->SetTrailsActive(false);
  // A countdown left from an earlier start is dropped, so the delay counts from the newest one.
  // With starts at 0 s and 0.3 s the character becomes ready at 0.8 s, not at 0.5 s.
  StopRoutine(readyRoutine_);
  readyRoutine_ = StartRoutine(ReadyToShoot());
}

engine::Routine Player::ReadyToShoot() {
  // Real time keeps slow motion from stretching the wait: at a fifth of normal speed, half a game
  // second would last 2.5 real seconds.
  co_await engine::WaitRealSeconds(kReadyDelay);
  _readyToShoot = true;
}

void Player::ActionController_OnEndAction(Actions::Action* action) {
  // An encounter that ends within the readiness delay must not leave the character ready between
  // encounters, where a tap would fire and hold the run at the shot speed-up.
  StopRoutine(readyRoutine_);
  _readyToShoot = false;
  // Die clears _alive before it ends the encounter, so an end event arriving from there stops
  // here. Otherwise it would switch the trails back on and ask for a flight pose over the death
  // animation.
  if (!_alive) return;
  if (_handsIK) _handsIK->EndAction();
  if (_animator) _animator->PlayAnim(action->EndAnimation());
  if (_inertia) _inertia->EndAction();
  if (_footsIK) _footsIK->EndAction();
  if (_flames) _flames->SetTrailsActive(true);
}

void Player::StartPreAction(Actions::Action* action) {
  world().trace().Event("encounter.approach",
                        [&](auto& j) { j["action"] = engine::TracePath(action->transform()); });
  PlayerCam::Instance()->LookAt(action);
}

void Player::OnPathTrigger(PathTrigger* trigger) {
  world().trace().Event("path.trigger",
                        [&](auto& j) { j["trigger"] = engine::TracePath(trigger->transform()); });
  // The speed and camera changes are independent: a trigger may carry either, both or neither.
  if (trigger->ChangeSpeed()) _pathMover->SetSpeed(trigger->NewSpeed());
  if (trigger->CameraDirection() != railshot::CameraDirection::doNotChange)
    PlayerCam::Instance()->ChangeDirection(trigger);
}

void Player::PathFinish() {
  Game::Instance()->OnFinishPlayer();
  StartRoutine(FinishAnim());
}

engine::Routine Player::FinishAnim() {
  double clock = 0;
  while (clock < kFinishFlightSeconds) {
    // The duration runs on the real clock and the movement on the game clock, so slow motion
    // shortens the distance but not the time. At normal speed the flight covers 15 × 15 = 225
    // units, at half speed 112.5.
    clock += world().time().RealDeltaPrecise();
    transform().SetPosition(transform().Position() +
                            transform().Forward() * (kFinishSpeed * world().time().Delta()));
    co_await engine::NextFrame();
  }
}

void Player::Shoot(engine::Vec2 inputPosition, bool ignoreCoolDown) {
  if (!_readyToShoot) return;
  engine::Camera* camera = PlayerCam::Camera();
  const engine::Ray ray = camera->ScreenPointToRay(inputPosition);
  engine::RaycastHit hit;
  // The weapon gets a world point rather than the camera's direction, because a shot that starts
  // away from the camera must turn towards what lies under the finger. If nothing is hit, the
  // point 100 units along the ray is used.
  const engine::Vec3 endPoint =
      world().physics().Raycast(ray.origin, ray.direction, kShotRange, _shootLayers, hit)
          ? hit.point
          : ray.origin + ray.direction * kShotRange;
  _weaponController->Shoot(endPoint, ignoreCoolDown);
}

void Player::BulletHit(float damage) {
  if (!_alive) return;
  // Health stops at zero: 30 left and 50 damage give 0, not -20, so the trace and the health bar
  // do not show a negative value.
  _curHp = std::clamp(_curHp - damage, 0.0f, std::numeric_limits<float>::max());
  world().trace().Event("player.damage", [&](auto& j) {
    j["hp"] = engine::FloatJson(_curHp);
    j["damage"] = engine::FloatJson(damage);
  });
  // The bar is updated before the death sequence, so the fatal hit is shown as well.
  UIController::Instance()->UpdateHp(_curHp);
  if (_curHp <= 0) Die();
}

void Player::Die() {
  world().trace().Event("player.die");
  // Cleared before anything else is shut down: later bullets are then ignored, so Die does not run
  // twice, and a pending StartDelay leaves the trails off.
  _alive = false;
  // A countdown still running would otherwise make the dead character ready to shoot.
  StopRoutine(readyRoutine_);
  _readyToShoot = false;
  _pathMover->StopMove();
  // IK goes off before the animator's Die releases the body to physics, so that the two do not
  // compete for the limbs.
  if (_handsIK) _handsIK->SetEnabled(false);
  if (_footsIK) _footsIK->SetEnabled(false);
  if (_flames) _flames->DisableAll();
  if (_animator) _animator->Die();
  if (auto* figure = GetComponentInChildren<engine::FigureRenderer>()) figure->SetMaterial(_deadMaterial);
  // The encounter is ended only after the flags and parts are in their death state, because its
  // end event comes back to this class.
  Actions::ActionController::Instance()->EndAction(false);
  if (Particles* particles = Particles::Instance()) particles->Death(Position());
  Game::Instance()->LoseGame();
}

void Player::Update(const engine::Frame&) {
  if (!_alive) return;
  engine::RaycastHit hit;
  // The reach lets a pane break before contact. In the finish flight at 15 units a second, a 60 Hz
  // frame covers 0.25 units, so a pane is in reach for about six frames.
  if (world().physics().Raycast(Position(), transform().Forward(), kGlassReach, _glassLayer, hit)) {
    // The Glass may sit above the collider that was struck; a hit without one is ignored.
    if (Glass* glass = hit.collider->GetComponentInParent<Glass>()) glass->Destroy(transform().Forward());
  }
}

engine::Vec3 Player::Position() const { return transform().Position(); }

engine::Quat Player::Rotation() const { return transform().Rotation(); }

float Player::Speed() const { return _pathMover->Speed(); }

}  // namespace railshot
