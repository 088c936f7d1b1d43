// The arms of the character: they trail the body in flight and aim at the shot targets.
#include "player/player_hands_ik.h"

#include "engine/ik/aim_ik.h"
#include "engine/ik/limb_ik.h"
#include "engine/scene/registry.h"
#include "player/player.h"
#include "player/player_flames.h"
#include "player/player_inertia.h"

namespace railshot {

void PlayerHandsIK::Declare(engine::TypeBuilder<PlayerHandsIK>& t) {
  t.RS_FIELD(_leftHandLimbIK)
      .RS_FIELD(_rightHandLimbIK)
      .RS_FIELD(_leftHandAimIK)
      .RS_FIELD(_rightHandAimIK)
      .RS_FIELD(_handShootDistance)
      .RS_FIELD(_shootDistance)
      .RS_FIELD(_shoulderOffsetWidth)
      .RS_RUNTIME(_player)
      .RS_RUNTIME(_inertia)
      .RS_RUNTIME(_flames)
      .RS_RUNTIME(_leftShootTarget)
      .RS_RUNTIME(_rightShootTarget)
      .RS_RUNTIME(_leftHandDistance)
      .RS_RUNTIME(_rightHandDistance)
      .RS_RUNTIME(_state);
}

void PlayerHandsIK::Init(Player* player, PlayerInertia* inertia, PlayerFlames* flames) {
  _player = player;
  _inertia = inertia;
  _flames = flames;
}

void PlayerHandsIK::StartAction(Actions::Action*) {}

void PlayerHandsIK::EndAction() {}

void PlayerHandsIK::Shoot(Hand hand, engine::Vec3 endPoint) {
  (hand == Hand::left ? _leftShootTarget : _rightShootTarget) = endPoint;
}

engine::Vec3 PlayerHandsIK::ShoulderBonePosition(Hand hand) const {
  const engine::Ref<engine::LimbIK>& limb = hand == Hand::left ? _leftHandLimbIK : _rightHandLimbIK;
  return limb && limb->UpperBone() ? limb->UpperBone()->Position() : transform().Position();
}

}  // namespace railshot
