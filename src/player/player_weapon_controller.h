// The character's gun: the cooldown between shots that are not forced, the hands taking turns, and each
// shot's bullet, muzzle flash, speed-up of slow motion, recoil, shake and sound. Flying is the bullet's.
#pragma once

#include "engine/audio/audio_source.h"
#include "engine/core/component.h"
#include "engine/math/math.h"
#include "engine/scene/declare.h"
#include "engine/scene/field_traits.h"
#include "player/hand.h"

namespace railshot {

class Bullet;
class Player;
class PlayerHandsIK;

/// Turns a request to shoot at a world point into a shot from the current hand.
class PlayerWeaponController : public engine::Component {
 public:
  static void Declare(engine::TypeBuilder<PlayerWeaponController>& t);

  /// Called by the character when it is created, before any shot.
  void Init(Player* player, PlayerHandsIK* handsIK);
  /// Before the first frame: the weapon's own copy of the shot source, which its shots play on.
  void Start() override;
  /// Every frame: the cooldown runs down on scaled time.
  void Update(const engine::Frame& f) override;
  /// Fires one shot towards `endPoint`, unless the cooldown forbids it and the shot is not forced.
  /// Returns the bullet it fired (null when the cooldown held the shot or there is no bullet template).
  Bullet* Shoot(engine::Vec3 endPoint, bool ignoreCooldown);
  /// The hand that fires the next shot.
  Hand NextHand() const { return _curShootHand; }
  /// Game seconds before a shot that is not forced may fire (0 or below: ready).
  float Cooldown() const { return _curCooldownTime; }

 private:
  float _cooldownTime = 0.1f;
  engine::TemplateRef _bulletTemplate;
  engine::TemplateRef _muzzleTemplate;
  engine::Ref<engine::Transform> _leftHandShootPoint;
  engine::Ref<engine::Transform> _rightHandShootPoint;
  engine::Ref<Player> _player;
  engine::Ref<PlayerHandsIK> _handsIK;
  float _curCooldownTime = 0;
  Hand _curShootHand = Hand::left;
  engine::Ref<engine::AudioSource> _audioSource;
};

}  // namespace railshot
