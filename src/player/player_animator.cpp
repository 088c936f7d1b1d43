// Plays the character's poses through its animator, and at death hands the animator's object to physics.
#include "player/player_animator.h"

#include "engine/anim/animator.h"
#include "engine/core/game_object.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/registry.h"
#include "player/player.h"

namespace railshot {

namespace {
// The pose triggers by AnimationType value; `current` has none.
constexpr const char* kPoseTriggers[] = {"", "flying", "aimLeft", "aimRight"};
constexpr int kPoseCount = 4;
}  // namespace

void PlayerAnimator::Declare(engine::TypeBuilder<PlayerAnimator>& t) {
  t.RS_RUNTIME(_player).RS_RUNTIME(_animator);
}

void PlayerAnimator::Init(Player* player) {
  _player = player;
  _animator = GetComponentInChildren<engine::Animator>();
}

void PlayerAnimator::ResetPoseTriggers() {
  for (int i = 1; i < kPoseCount; ++i) _animator->ResetTrigger(kPoseTriggers[i]);
}

void PlayerAnimator::PlayAnim(AnimationType type) {
  if (type == AnimationType::current || !_animator) return;
  // A pose trigger left latched (a "flying" asked for while already flying) would otherwise be taken right
  // after the next pose and cut it to one frame.
  ResetPoseTriggers();
  _animator->SetTrigger(kPoseTriggers[static_cast<int>(type)]);
}

void PlayerAnimator::Die() {
  if (!_animator) return;
  ResetPoseTriggers();
  _animator->SetTrigger("die");
  engine::GameObject& body = _animator->gameObject();
  if (auto* box = body.GetComponent<engine::BoxCollider>()) box->SetEnabled(true);
  if (auto* rigidbody = body.GetComponent<engine::Rigidbody>()) rigidbody->SetKinematic(false);
}

}  // namespace railshot
