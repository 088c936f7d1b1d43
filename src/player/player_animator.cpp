// Plays the character's animations through the animator on its object.
#include "player/player_animator.h"

#include "engine/anim/animator.h"
#include "engine/scene/registry.h"
#include "player/player.h"

namespace railshot {

void PlayerAnimator::Declare(engine::TypeBuilder<PlayerAnimator>& t) {
  t.RS_RUNTIME(_player).RS_RUNTIME(_current).RS_RUNTIME(_dead);
}

void PlayerAnimator::Init(Player* player) { _player = player; }

void PlayerAnimator::PlayAnim(AnimationType type) {
  if (type == AnimationType::current) return;
  _current = type;
  static const char* const kTriggers[] = {"", "flying", "aimLeft", "aimRight"};
  if (auto* animator = GetComponent<engine::Animator>())
    animator->SetTrigger(kTriggers[static_cast<int>(type)]);
}

void PlayerAnimator::Die() {
  _dead = true;
  if (auto* animator = GetComponent<engine::Animator>()) animator->SetTrigger("die");
}

}  // namespace railshot
