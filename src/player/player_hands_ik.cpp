// The arms of the character: they trail the body in flight and aim at the shot targets, with a recoil that
// recovers on real time and an eased blend between the two poses.
#include "player/player_hands_ik.h"

#include <algorithm>

#include "camera/easing_functions.h"
#include "encounters/action.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/ik/aim_ik.h"
#include "engine/ik/limb_ik.h"
#include "engine/scene/registry.h"
#include "player/player.h"
#include "player/player_flames.h"
#include "player/player_inertia.h"

namespace railshot {

namespace {
constexpr float kRecoverySpeed = 0.25f;
constexpr float kBlendSeconds = 1;
}  // namespace

void PlayerHandsIK::Declare(engine::TypeBuilder<PlayerHandsIK>& t) {
  t.RS_FIELD(_leftHandLimbIK)
      .Required("it places the left hand: trailing in flight, on the aim line in encounters")
      .RS_FIELD(_rightHandLimbIK)
      .Required("it places the right hand: trailing in flight, on the aim line in encounters")
      .RS_FIELD(_leftHandAimIK)
      .Required("it points the left hand at its aim point")
      .RS_FIELD(_rightHandAimIK)
      .Required("it points the right hand at its aim point")
      .RS_FIELD(_handShootDistance)
      .Min(0)  // the recovery holds the hand distances within [0, this]
      .RS_FIELD(_shootDistance)
      .RS_FIELD(_shoulderOffsetWidth)
      .RS_RUNTIME(_player)
      .RS_RUNTIME(_inertia)
      .RS_RUNTIME(_flames)
      .RS_RUNTIME(_leftShootTarget)
      .RS_RUNTIME(_rightShootTarget)
      .RS_RUNTIME(_leftHandDistance)
      .RS_RUNTIME(_rightHandDistance)
      .RS_RUNTIME(_state)
      .Check([](const PlayerHandsIK& h, engine::Validation& v) { PlayerInertia::CheckBodyOrder(h, v); });
}

void PlayerHandsIK::Init(Player* player, PlayerInertia* inertia, PlayerFlames* flames) {
  _player = player;
  _inertia = inertia;
  _flames = flames;
  // From here on only this component updates them, in its own order after the body has turned.
  for (engine::IkSolver* s : Solvers()) {
    if (s) s->SetEnabled(false);
  }
  _leftHandDistance = _handShootDistance;
  _rightHandDistance = _handShootDistance;
}

std::array<engine::IkSolver*, 4> PlayerHandsIK::Solvers() const {
  return {_leftHandLimbIK.Get(), _rightHandLimbIK.Get(), _leftHandAimIK.Get(), _rightHandAimIK.Get()};
}

void PlayerHandsIK::StartAction(Actions::Action* action) {
  if (engine::Transform* target = action ? action->CamTarget() : nullptr) {
    _leftShootTarget = target->Position();
    _rightShootTarget = target->Position();
  }
  StartBlend(State::shooting);
}

void PlayerHandsIK::EndAction() { StartBlend(State::flying); }

void PlayerHandsIK::StartBlend(State endState) {
  // One blend at a time: two writing the targets would fight, and the older one ending last would leave the
  // arms (and the hand flames) in the pose that is no longer wanted.
  StopRoutine(blend_);
  blend_ = StartRoutine(ChangeStateAim(endState));
}

void PlayerHandsIK::OnDisable() {
  // Death disables the arms for good: a blend left running would still relight the hand flames at its end.
  StopRoutine(blend_);
}

void PlayerHandsIK::Shoot(Hand hand, engine::Vec3 endPoint) {
  (hand == Hand::left ? _leftShootTarget : _rightShootTarget) = endPoint;
  (hand == Hand::left ? _leftHandDistance : _rightHandDistance) -= _shootDistance;
}

engine::Vec3 PlayerHandsIK::ShoulderBonePosition(Hand hand) const {
  const engine::Ref<engine::LimbIK>& limb = hand == Hand::left ? _leftHandLimbIK : _rightHandLimbIK;
  return limb && limb->UpperBone() ? limb->UpperBone()->Position() : transform().Position();
}

engine::Vec3 PlayerHandsIK::ShoulderPoint(Hand hand) const {
  const engine::Vec3 side = transform().Right() * _shoulderOffsetWidth;
  return ShoulderBonePosition(hand) + (hand == Hand::left ? -side : side);
}

float PlayerHandsIK::HandDistance(Hand hand) const {
  return hand == Hand::left ? _leftHandDistance : _rightHandDistance;
}

engine::Vec3 PlayerHandsIK::ShootTarget(Hand hand) const {
  return hand == Hand::left ? _leftShootTarget : _rightShootTarget;
}

engine::Vec3 PlayerHandsIK::TargetPosition(Hand hand, State state) const {
  if (state == State::flying) return _inertia ? _inertia->IKPosition(hand) : ShoulderPoint(hand);
  const engine::Vec3 shoulder = ShoulderPoint(hand);
  // A shot may have pulled the distance below 0 until the next update clamps it; the hand stops at the
  // shoulder point rather than passing through it.
  const float d = std::max(HandDistance(hand), 0.0f);
  return shoulder + engine::Normalize(ShootTarget(hand) - shoulder) * d;
}

engine::Vec3 PlayerHandsIK::AimPoint(Hand hand, State state) const {
  if (state == State::flying) return _inertia ? _inertia->AimPosition(hand) : ShootTarget(hand);
  return ShootTarget(hand);
}

void PlayerHandsIK::SetTargets(engine::Vec3 leftLimb, engine::Vec3 rightLimb, engine::Vec3 leftAim,
                               engine::Vec3 rightAim) {
  if (_leftHandLimbIK) _leftHandLimbIK->SetTarget(leftLimb);
  if (_rightHandLimbIK) _rightHandLimbIK->SetTarget(rightLimb);
  if (_leftHandAimIK) _leftHandAimIK->SetTarget(leftAim);
  if (_rightHandAimIK) _rightHandAimIK->SetTarget(rightAim);
}

void PlayerHandsIK::LateUpdate(const engine::Frame& f) {
  if (!_player) return;  // not wired by a character
  _leftHandDistance = std::clamp(_leftHandDistance + f.realDt * kRecoverySpeed, 0.0f, _handShootDistance);
  _rightHandDistance = std::clamp(_rightHandDistance + f.realDt * kRecoverySpeed, 0.0f, _handShootDistance);
  if (_state != State::transform) {
    SetTargets(TargetPosition(Hand::left, _state), TargetPosition(Hand::right, _state),
               AimPoint(Hand::left, _state), AimPoint(Hand::right, _state));
  }
  for (engine::IkSolver* s : Solvers()) {
    if (s) s->UpdateSolver();
  }
}

engine::Routine PlayerHandsIK::ChangeStateAim(State endState) {
  if (_state == State::flying && _flames) _flames->HandsSetActive(false);
  _state = State::transform;
  float t = 0;
  while (true) {
    t = engine::AdvanceProgress(t, world().time().RealDelta(), kBlendSeconds);
    const float w = EasingFunctions::InOutCubic(endState == State::shooting ? t : 1 - t);
    auto limb = [&](Hand h) {
      return engine::LerpUnclamped(TargetPosition(h, State::flying), TargetPosition(h, State::shooting), w);
    };
    auto aim = [&](Hand h) {
      return engine::LerpUnclamped(AimPoint(h, State::flying), AimPoint(h, State::shooting), w);
    };
    SetTargets(limb(Hand::left), limb(Hand::right), aim(Hand::left), aim(Hand::right));
    co_await engine::NextFrame();
    if (!(t < 1)) break;
  }
  _state = endState;
  if (endState == State::flying && _flames) _flames->HandsSetActive(true);
}

}  // namespace railshot
