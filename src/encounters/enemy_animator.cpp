// The enemy's animator calls. The states, triggers and clips are scene data (the controller and the
// weapon's override set).
#include "encounters/enemy_animator.h"

#include "engine/anim/animator.h"
#include "engine/core/game_object.h"
#include "engine/scene/registry.h"

namespace railshot {

void EnemyAnimator::Declare(engine::TypeBuilder<EnemyAnimator>& t) {
  t.RS_FIELD(startAnimation)
      .RS_FIELD(onEndPathAnim)
      .RS_RUNTIME(animator)
      .RS_OP(StartAction)
      .RS_OP(Shoot)
      .RS_OP(EndAction)
      .RS_OP(EndPath)
      .Check([](const EnemyAnimator& a, engine::Validation& v) {
        if (!a.gameObject().GetComponentInChildrenOnceActive<engine::Animator>())
          v.Error(a, "", "needs an animator on the enemy or below it to play its states");
      });
}

std::string EnemyAnimator::Name(EnemyAnimation animation) {
  for (const engine::EnumEntry& e : EnumEntries(animation)) {
    if (e.value == static_cast<int>(animation)) return e.name;
  }
  return {};
}

void EnemyAnimator::Init() {
  animator = gameObject().GetComponentInChildren<engine::Animator>(true);
  if (animator) animator->Play(Name(startAnimation));
}

void EnemyAnimator::SetOverrideController(const engine::AssetRef<engine::AnimatorOverride>& controller) {
  if (!controller || !animator) return;
  animator->overrides = controller;
  // The override's controller has the same states, so the animator stays in its state at its time; only
  // the clips it plays change.
  animator->Rebind();
}

void EnemyAnimator::StartAction() {
  if (animator) animator->SetTrigger("aiming");
}

void EnemyAnimator::Shoot() {
  if (animator) animator->SetTrigger("shoot");
}

void EnemyAnimator::EndAction() {
  if (animator) animator->SetTrigger("idle");
}

void EnemyAnimator::AnimatorSetActive(bool value) {
  if (animator) animator->SetEnabled(value);
}

void EnemyAnimator::PlayAnimation(EnemyAnimation animation) {
  if (animator) animator->SetTrigger(Name(animation));
}

void EnemyAnimator::EndPath() {
  if (onEndPathAnim != EnemyAnimation::current) PlayAnimation(onEndPathAnim);
}

}  // namespace railshot
