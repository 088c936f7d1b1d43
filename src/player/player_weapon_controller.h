// The character's gun: cooldown between shots that are not forced, the speed-up of slow motion after each
// shot, and the hands taking turns. Bullets, muzzle flashes, recoil, shake and sound join it later.
#pragma once

#include "engine/core/component.h"
#include "engine/math/math.h"
#include "engine/scene/declare.h"
#include "engine/scene/field_traits.h"

namespace railshot {

class Player;
class PlayerHandsIK;

/// Which hand: right = 0, left = 1.
enum class Hand { right = 0, left = 1 };
inline std::span<const engine::EnumEntry> EnumEntries(Hand) {
  static constexpr engine::EnumEntry kEntries[] = {{"right", 0}, {"left", 1}};
  return kEntries;
}

/// Turns a request to shoot at a world point into a shot from the current hand.
class PlayerWeaponController : public engine::Component {
 public:
  static void Declare(engine::TypeBuilder<PlayerWeaponController>& t);

  /// Called by the character when it is created, before any shot.
  void Init(Player* player, PlayerHandsIK* handsIK);
  /// Every frame: the cooldown runs down on scaled time.
  void Update(const engine::Frame& f) override;
  /// Fires one shot towards `endPoint`, unless the cooldown forbids it and the shot is not forced.
  void Shoot(engine::Vec3 endPoint, bool ignoreCooldown);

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
};

}  // namespace railshot
