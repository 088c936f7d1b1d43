// An enemy's animation: the animator below it, the start state, the weapon's animation set and the triggers
// for aiming, shooting and standing down. When each happens is the enemy's call.
#pragma once

#include <span>
#include <string>

#include "engine/anim/animator_controller.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/scene/asset_ref.h"
#include "engine/scene/declare.h"
#include "engine/scene/field_traits.h"

namespace engine {
class Animator;
}

namespace railshot {

/// Wraps the enemy's animator.
class EnemyAnimator : public engine::Component {
 public:
  /// Animation states and triggers by name; `current` in onEndPathAnim means none.
  enum class EnemyAnimation { idle = 0, run = 1, rope = 2, current = 3 };

  static void Declare(engine::TypeBuilder<EnemyAnimator>& t);

  /// Finds the animator on the enemy or below it and plays the start state at once.
  void Init();
  /// Makes the weapon's override set the animator's controller; none leaves it unchanged.
  void SetOverrideController(const engine::AssetRef<engine::AnimatorOverride>& controller);
  /// Trigger "aiming".
  void StartAction();
  /// Trigger "shoot".
  void Shoot();
  /// Trigger "idle".
  void EndAction();
  /// Enables or disables the animator (disabled, the pose holds).
  void AnimatorSetActive(bool value);
  /// Sets the trigger named after `animation`.
  void PlayAnimation(EnemyAnimation animation);
  /// Plays onEndPathAnim unless it is `current`.
  void EndPath();
  /// The animation the enemy's end of path triggers.
  EnemyAnimation OnEndPathAnim() const { return onEndPathAnim; }
  /// The animator it drives, once initialised.
  engine::Animator* Animator() const { return animator.Get(); }

  /// The state or trigger name of an animation value.
  static std::string Name(EnemyAnimation animation);

 private:
  EnemyAnimation startAnimation = EnemyAnimation::idle;
  EnemyAnimation onEndPathAnim = EnemyAnimation::current;
  engine::Ref<engine::Animator> animator;
};

inline std::span<const engine::EnumEntry> EnumEntries(EnemyAnimator::EnemyAnimation) {
  static constexpr engine::EnumEntry kEntries[] = {{"idle", 0}, {"run", 1}, {"rope", 2}, {"current", 3}};
  return kEntries;
}

}  // namespace railshot
