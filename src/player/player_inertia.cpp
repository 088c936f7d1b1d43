// The body's banking, its turn to an encounter's target and the lagging frame the limbs are placed against.
#include "player/player_inertia.h"

#include "engine/scene/registry.h"
#include "player/player.h"
#include "player/player_foots_ik.h"
#include "player/player_hands_ik.h"

namespace railshot {

namespace {
constexpr float kAimBehind = 3;
}

void PlayerInertia::Declare(engine::TypeBuilder<PlayerInertia>& t) {
  t.RS_FIELD(_rollPower)
      .RS_FIELD(_rollLerpValue)
      .RS_FIELD(_handsTargetOffset)
      .RS_RUNTIME(_player)
      .RS_RUNTIME(_handsIK)
      .RS_RUNTIME(_footsIK)
      .RS_RUNTIME(_inertiaRotation)
      .RS_RUNTIME(_inertiaForward)
      .RS_RUNTIME(_inertiaDirection)
      .RS_RUNTIME(_canRoll)
      .RS_RUNTIME(_actionTargetPoint)
      .RS_RUNTIME(_angleZ);
}

void PlayerInertia::Init(Player* player, PlayerHandsIK* handsIK, PlayerFootsIK* footsIK) {
  _player = player;
  _handsIK = handsIK;
  _footsIK = footsIK;
  _inertiaForward = transform().Forward();
  _inertiaDirection = _inertiaForward;
  _inertiaRotation = transform().Rotation();
}

void PlayerInertia::StartAction(Actions::Action*) { _canRoll = false; }

void PlayerInertia::EndAction() { _canRoll = true; }

engine::Vec3 PlayerInertia::IKPosition(Hand hand) const {
  engine::Vec3 offset = _handsTargetOffset;
  if (hand == Hand::left) offset.x = -offset.x;
  const engine::Vec3 shoulder = _handsIK ? _handsIK->ShoulderBonePosition(hand) : transform().Position();
  return shoulder + _inertiaRotation * offset;
}

engine::Vec3 PlayerInertia::AimPosition(Hand) const {
  return transform().Position() - _inertiaDirection * kAimBehind;
}

engine::Vec3 PlayerInertia::AimPosition(engine::Vec3 aimPoint) const { return aimPoint - _inertiaDirection; }

}  // namespace railshot
