// Plays the character's animations through the animator on its object.
// The clips and the states are scene data; the character says which to play.
#pragma once

#include "engine/core/component.h"
#include "engine/scene/declare.h"
#include "player/animation_type.h"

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
  /// The death animation.
  void Die();

 private:
  engine::Ref<Player> _player;
  AnimationType _current = AnimationType::flying;
  bool _dead = false;
};

}  // namespace railshot
