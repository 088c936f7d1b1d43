// Plays the character's poses through the animator on its object or below it, and hands the body to physics
// at death. The clips and the states are scene data; the character says which to play.
#pragma once

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/scene/declare.h"
#include "player/animation_type.h"

namespace engine {
class Animator;
}

namespace railshot {

class Player;

/// Plays the character's animations through the animator on its object ("flying", "aimLeft", "aimRight",
/// "die").
class PlayerAnimator : public engine::Component {
 public:
  static void Declare(engine::TypeBuilder<PlayerAnimator>& t);
  /// Called by the character when it is created.
  void Init(Player* player);
  /// Plays an animation type; `current` keeps the one playing.
  void PlayAnim(AnimationType type);
  /// The death animation; the animator's object gets its box collider on and its rigid body off kinematic.
  void Die();
  /// The animator it drives (on its object or below), once Init has found it.
  engine::Animator* FoundAnimator() const { return _animator.Get(); }

 private:
  void ResetPoseTriggers();

  engine::Ref<Player> _player;
  engine::Ref<engine::Animator> _animator;
};

}  // namespace railshot
