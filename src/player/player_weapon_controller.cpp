// The shot sequence as far as it goes today: cooldown, slow-motion speed-up, the arm's target, the hand
// switch.
#include "player/player_weapon_controller.h"

#include "camera/shake_camera.h"
#include "engine/core/world.h"
#include "engine/scene/registry.h"
#include "player/player.h"
#include "player/player_animator.h"
#include "player/player_flames.h"
#include "player/player_foots_ik.h"
#include "player/player_hands_ik.h"
#include "player/player_inertia.h"
#include "timing/time_slower.h"
#include "ui/tutorial.h"

namespace railshot {

namespace {
constexpr float kTutorialUnslowSeconds = 0.5f;
constexpr float kUnslowSeconds = 0.2f;
}  // namespace

void PlayerWeaponController::Declare(engine::TypeBuilder<PlayerWeaponController>& t) {
  t.RS_FIELD(_cooldownTime)
      .Min(0)
      .RS_FIELD(_bulletTemplate)
      .RS_FIELD(_muzzleTemplate)
      .RS_FIELD(_leftHandShootPoint)
      .RS_FIELD(_rightHandShootPoint)
      .RS_RUNTIME(_player)
      .RS_RUNTIME(_handsIK)
      .RS_RUNTIME(_curCooldownTime)
      .RS_RUNTIME(_curShootHand)
      .NeedsInScene<TimeSlower>("every shot speeds slow motion up for a moment");
}

void PlayerWeaponController::Init(Player* player, PlayerHandsIK* handsIK) {
  _player = player;
  _handsIK = handsIK;
}

void PlayerWeaponController::Update(const engine::Frame& f) {
  if (_curCooldownTime > 0) _curCooldownTime -= f.dt;
}

void PlayerWeaponController::Shoot(engine::Vec3 endPoint, bool ignoreCooldown) {
  if (!ignoreCooldown && _curCooldownTime > 0) return;
  _curCooldownTime = _cooldownTime;
  TimeSlower::Instance()->UnslowFire(Tutorial::Active() ? kTutorialUnslowSeconds : kUnslowSeconds);
  const Hand hand = _curShootHand;
  if (_handsIK) _handsIK->Shoot(static_cast<int>(hand), endPoint);
  world().trace().Event("shot", [&](engine::Json& j) {
    j["hand"] = hand == Hand::left ? "left" : "right";
    j["point"] = engine::Vec3Json(endPoint);
    j["forced"] = ignoreCooldown;
  });
  _curShootHand = hand == Hand::left ? Hand::right : Hand::left;
  if (ShakeCamera* shake = ShakeCamera::Instance()) shake->ShootShake();
}

}  // namespace railshot
