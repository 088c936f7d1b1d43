// The weapon an enemy mounts in its hand: the aim and muzzle transforms, the second-hand grip, the animation
// set it brings, and a shot (bullet, muzzle flash, sound). Whether a shot may hurt is the encounter's call.
#pragma once

#include "engine/anim/animator_controller.h"
#include "engine/audio/audio_source.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/transform.h"
#include "engine/scene/asset_ref.h"
#include "engine/scene/declare.h"
#include "engine/scene/field_traits.h"

namespace railshot {

class EnemyBullet;

/// On the root of an enemy weapon template.
class EnemyWeapon : public engine::Component {
 public:
  static void Declare(engine::TypeBuilder<EnemyWeapon>& t);

  /// Before the first frame: its own copy of the enemy shot source, at the muzzle, which its shots play on.
  void Start() override;
  /// Fires one bullet from the muzzle (told whether it may hurt the character), with a flash and a sound;
  /// returns the bullet.
  EnemyBullet* ShootToPlayer(bool damagePlayer);

  /// The axis the arm's aim solver points at the target.
  engine::Transform* AimTransform() const { return _aimTransform.Get(); }
  /// The muzzle.
  engine::Transform* ShootTransform() const { return _shootTransform.Get(); }
  /// The left hand's grip, or null for a one-handed weapon.
  engine::Transform* SecondHandTransform() const { return _secondHandTransform.Get(); }
  /// The animation overrides the weapon brings (may be unset).
  const engine::AssetRef<engine::AnimatorOverride>& OverrideController() const { return _overrideController; }

 private:
  engine::Ref<engine::Transform> _aimTransform;
  engine::Ref<engine::Transform> _shootTransform;
  engine::TemplateRef bulletTemplate;
  engine::TemplateRef _muzzleTemplate;
  engine::AssetRef<engine::AnimatorOverride> _overrideController;
  engine::Ref<engine::Transform> _secondHandTransform;
  engine::Ref<engine::AudioSource> _audioSource;
};

}  // namespace railshot
