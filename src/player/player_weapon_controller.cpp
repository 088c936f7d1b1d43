// The shot sequence: cooldown, slow-motion speed-up, the arm's target and recoil, the bullet from the
// firing hand, the muzzle flash on that hand, the hand switch, the shake and the sound.
#include "player/player_weapon_controller.h"

#include "camera/shake_camera.h"
#include "engine/core/world.h"
#include "engine/scene/registry.h"
#include "engine/scene/templates.h"
#include "player/bullet.h"
#include "player/player.h"
#include "player/player_animator.h"
#include "player/player_flames.h"
#include "player/player_foots_ik.h"
#include "player/player_hands_ik.h"
#include "player/player_inertia.h"
#include "sound/sound_manager.h"
#include "timing/time_slower.h"
#include "ui/tutorial.h"

namespace railshot {

namespace {
constexpr float kTutorialUnslowSeconds = 0.5f;
constexpr float kUnslowSeconds = 0.2f;
constexpr double kMuzzleSeconds = 2;

// Whether a template's root carries a component of `type` (scene checks see the file, not built objects).
bool RootHolds(const engine::TemplateRef& t, std::string_view type) {
  if (!t) return false;
  const engine::Json& root = t.tpl->Root();
  if (!root.is_object() || !root.contains("components") || !root["components"].is_array()) return false;
  for (const engine::Json& c : root["components"]) {
    if (c.is_object() && c.contains("type") && c["type"] == type) return true;
  }
  return false;
}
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
      .RS_RUNTIME(_audioSource)
      .NeedsInScene<TimeSlower>("every shot speeds slow motion up for a moment")
      .Check([](const PlayerWeaponController& w, engine::Validation& v) {
        if (!w._bulletTemplate) return;
        if (!RootHolds(w._bulletTemplate, "Bullet")) {
          v.Error(w, "_bulletTemplate", "the template's root has no Bullet: each shot launches one");
        }
        if (!w._leftHandShootPoint) v.Error(w, "_leftHandShootPoint", "left-hand shots leave from it");
        if (!w._rightHandShootPoint) v.Error(w, "_rightHandShootPoint", "right-hand shots leave from it");
      });
}

void PlayerWeaponController::Init(Player* player, PlayerHandsIK* handsIK) {
  _player = player;
  _handsIK = handsIK;
}

void PlayerWeaponController::Start() {
  // Shots play on the weapon's own copy, so that they overlap instead of cutting each other off.
  SoundManager* sound = SoundManager::Instance();
  if (sound && sound->ShotSource() && !_audioSource) {
    _audioSource = &engine::AudioSource::CopyOf(*sound->ShotSource(), &transform(), transform().Position());
  }
}

void PlayerWeaponController::Update(const engine::Frame& f) {
  if (_curCooldownTime > 0) _curCooldownTime -= f.dt;
}

Bullet* PlayerWeaponController::Shoot(engine::Vec3 endPoint, bool ignoreCooldown) {
  if (!ignoreCooldown && _curCooldownTime > 0) return nullptr;
  _curCooldownTime = _cooldownTime;
  TimeSlower::Instance()->UnslowFire(Tutorial::Active() ? kTutorialUnslowSeconds : kUnslowSeconds);
  const Hand hand = _curShootHand;
  if (_handsIK) _handsIK->Shoot(hand, endPoint);
  engine::Transform* point = (hand == Hand::left ? _leftHandShootPoint : _rightHandShootPoint).Get();
  engine::Transform& from = point ? *point : transform();
  Bullet* bullet = nullptr;
  if (_bulletTemplate) {
    engine::GameObject* made = world().Instantiate(*_bulletTemplate.tpl, from.Position(), engine::kIdentity);
    bullet = made ? made->GetComponent<Bullet>() : nullptr;
  }
  world().trace().Event("shot", [&](auto& j) {
    j["hand"] = hand == Hand::left ? "left" : "right";
    j["point"] = endPoint;
    j["forced"] = ignoreCooldown;
    j["bullet"] = engine::TracePath(bullet ? &bullet->transform() : nullptr);
  });
  if (bullet) bullet->Init(endPoint, from.Forward());
  if (_muzzleTemplate) {
    // The flash follows the hand for its short life.
    if (engine::GameObject* flash =
            world().Instantiate(*_muzzleTemplate.tpl, from.Position(), from.Rotation(), &from)) {
      world().Destroy(flash, kMuzzleSeconds);
    }
  }
  _curShootHand = hand == Hand::left ? Hand::right : Hand::left;
  if (ShakeCamera* shake = ShakeCamera::Instance()) shake->ShootShake();
  if (SoundManager* sound = SoundManager::Instance()) {
    if (!_audioSource) Start();  // a shot in the weapon's first frame
    sound->PlayShot(_audioSource.Get());
  }
  return bullet;
}

}  // namespace railshot
