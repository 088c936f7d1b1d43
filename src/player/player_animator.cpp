// Plays the character's animations through the animator on its object.
#include "player/player_animator.h"

#include "engine/anim/animator.h"
#include "engine/scene/registry.h"
#include "player/player.h"

namespace railshot {

void PlayerAnimator::Declare(engine::TypeBuilder<PlayerAnimator>& t) {
  t.RS_RUNTIME(_player).RS_RUNTIME(_animator);
}

void PlayerAnimator::Init(Player* player) {
  _player = player;
  _animator = GetComponentInChildren<engine::Animator>();
}

void PlayerAnimator::PlayAnim(AnimationType type) {
  if (type == AnimationType::current) return;
  static const char* const kTriggers[] = {"", "flying", "aimLeft", "aimRight"};
  if (_animator) _animator->SetTrigger(kTriggers[static_cast<int>(type)]);
}

void PlayerAnimator::Die() {
  if (_animator) _animator->SetTrigger("die");
}

}  // namespace railshot
