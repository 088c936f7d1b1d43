// The enemy's aim each frame and its fades. The bones, axes and chains are the solver components' scene data.
#include "encounters/enemy_aim_ik.h"

#include "encounters/enemy.h"
#include "encounters/enemy_weapon.h"
#include "engine/core/world.h"
#include "engine/ik/aim_ik.h"
#include "engine/ik/limb_ik.h"
#include "engine/scene/registry.h"
#include "player/player.h"

namespace railshot {

namespace {
constexpr float kFadeSeconds = 1.0f;
}

void EnemyAimIK::Declare(engine::TypeBuilder<EnemyAimIK>& t) {
  t.RS_FIELD(_headIK)
      .Required("it turns the head to the character")
      .RS_FIELD(_rightHandIK)
      .Required("it points the weapon at the character")
      .RS_FIELD(_leftHandIK)
      .RS_RUNTIME(_enemy)
      .RS_RUNTIME(_useSecondHand)
      .RS_OP(StartAction)
      .RS_OP(EndAction);
}

void EnemyAimIK::Init(Enemy* enemy) {
  _enemy = enemy;
  EnemyWeapon* weapon = enemy ? enemy->Weapon() : nullptr;
  if (weapon && _rightHandIK) _rightHandIK->SetAimTransform(weapon->AimTransform());
  if (weapon && weapon->SecondHandTransform() && _leftHandIK) {
    _useSecondHand = true;
    _leftHandIK->SetTargetTransform(weapon->SecondHandTransform());
  }
  // From here on only this component updates them, in its own order.
  if (_headIK) _headIK->SetEnabled(false);
  if (_rightHandIK) _rightHandIK->SetEnabled(false);
  if (_leftHandIK) _leftHandIK->SetEnabled(false);
}

void EnemyAimIK::StartAction() { StartRoutine(ChangeWeightsAnim(1)); }

void EnemyAimIK::EndAction() { StartRoutine(ChangeWeightsAnim(0)); }

void EnemyAimIK::LateUpdate(const engine::Frame&) {
  if (!_enemy) return;  // not initialised by an encounter
  if (Player* player = Player::Instance()) {
    const engine::Vec3 target = player->Position();
    if (_headIK) _headIK->SetTarget(target);
    if (_rightHandIK) _rightHandIK->SetTarget(target);
  }
  if (_headIK) _headIK->UpdateSolver();
  if (_rightHandIK) _rightHandIK->UpdateSolver();
  // After the arm, so that the hand follows the weapon where the arm has just put it.
  if (_useSecondHand) _leftHandIK->UpdateSolver();
}

engine::Routine EnemyAimIK::ChangeWeightsAnim(float endWeight) {
  const float start = _headIK ? _headIK->Weight() : 0.0f;
  float t = 0;
  while (true) {
    // Sixty frames of 1/60 s make exactly one second, whatever the float sum leaves over.
    t = engine::AdvanceProgress(t, world().time().RealDelta(), kFadeSeconds);
    const float w = start + (endWeight - start) * t;
    if (_headIK) _headIK->SetWeight(w);
    if (_rightHandIK) _rightHandIK->SetWeight(w);
    co_await engine::NextFrame();
    if (!(t < 1)) break;
  }
}

}  // namespace railshot
