// The body's banking, its turn to an encounter's target and the lagging frame the limbs are placed against,
// and the loader's checks of where the body's parts sit.
#include "player/player_inertia.h"

#include "encounters/action.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/scene/registry.h"
#include "path/path_mover.h"
#include "player/player.h"
#include "player/player_foots_ik.h"
#include "player/player_hands_ik.h"
#include "player/player_path_mover.h"

namespace railshot {

namespace {
constexpr float kAimBehind = 3;
// The stretch looked back over grows with speed: at speed 10 the roll compares headings 2 units of
// path apart.
constexpr float kLookBehindPerSpeed = 1.0f / 5.0f;
constexpr float kRollLimit = 90;
constexpr float kFaceRate = 3;
constexpr float kFollowRate = 2;
constexpr float kLagGain = 2;
constexpr float kLagLimit = 0.1f;

// Where `c` stands among the components of its object, or -1.
int IndexOn(const engine::Component& c) {
  const auto& list = c.gameObject().Components();
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i].get() == &c) return static_cast<int>(i);
  }
  return -1;
}

// The cast also matches classes derived from T, and the first match wins.
template <class T>
int IndexOf(const engine::GameObject& o) {
  const auto& list = o.Components();
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (dynamic_cast<const T*>(list[i].get())) return static_cast<int>(i);
  }
  return -1;
}
}  // namespace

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
      .RS_RUNTIME(_angleZ)
      .Check([](const PlayerInertia& p, engine::Validation& v) {
        // The mover writes its object's rotation every frame, so a roll there would never build up.
        if (p.GetComponent<PathMover>()) {
          v.Error(p, "",
                  "the body's inertia cannot sit on the path mover's own object: the mover turns that object "
                  "every frame and the roll would never build up; put it on a body object below the root");
        }
      });
}

void PlayerInertia::Init(Player* player, PlayerHandsIK* handsIK, PlayerFootsIK* footsIK) {
  _player = player;
  _handsIK = handsIK;
  _footsIK = footsIK;
  // All three start from the body's present pose, so the first FollowForward finds no old lag to
  // work off and the limbs do not swing in from the default axis.
  _inertiaForward = transform().Forward();
  _inertiaDirection = _inertiaForward;
  _inertiaRotation = transform().Rotation();
}

void PlayerInertia::StartAction(Actions::Action* action) {
  // The position is read once, so the body keeps turning to where the target stood at the start
  // even if it moves later.
  if (engine::Transform* target = action ? action->CamTarget() : nullptr)
    _actionTargetPoint = target->Position();
  _canRoll = false;
  _angleZ = action ? action->BodyAngleZ() : 0.0f;
}

void PlayerInertia::EndAction() { _canRoll = true; }

void PlayerInertia::LateUpdate(const engine::Frame& f) {
  if (!_player) return;  // not wired by a character
  // Banking runs on the frame's dt, but the turn to a target runs on real time, so slow motion
  // does not hold it back.
  if (_canRoll) {
    Bank(f.dt);
  } else {
    FaceTarget(f.realDt);
  }
  // Runs last because it measures the lag against the forward axis that the turn above has just
  // set.
  FollowForward(f.dt);
}

float PlayerInertia::RollTarget() const {
  const PlayerPathMover* mover = _player ? _player->PathMover() : nullptr;
  if (!mover) return 0;
  const float speed = mover->Speed();
  const engine::Vec3 dir = mover->DirectionAtDistance(-speed * kLookBehindPerSpeed);
  // The heading comes from the character's own transform, not from this body's, so the body's roll
  // never feeds back into its own target.
  const engine::Vec3 f = _player->transform().Forward();
  const float a = engine::SignedAngle({f.x, 0, f.z}, {dir.x, 0, dir.z}, engine::kUp);
  // The angle runs from the present heading to the earlier one. With _rollPower 90, 30 degrees
  // between them ask for 15 degrees of roll; with 360 they ask for 60, and 60 degrees would ask
  // for 120 and be held at 90.
  return engine::Clamp(a / 180.0f * _rollPower, -kRollLimit, kRollLimit);
}

void PlayerInertia::Bank(float dt) {
  // The goal is a local rotation with roll only, so after an encounter this blend also eases out
  // the yaw that FaceTarget left. The clamp keeps a long frame from overshooting the goal.
  const engine::Quat goal = engine::AngleAxis(RollTarget(), engine::kForward);
  transform().SetLocalRotation(
      engine::RotationBlend(transform().LocalRotation(), goal, engine::Clamp01(dt * _rollLerpValue)));
}

void PlayerInertia::FaceTarget(float realDt) {
  const engine::Vec3 toTarget = _actionTargetPoint - transform().Position();
  // A target on the body itself gives no direction to turn to.
  if (engine::Normalize(toTarget) == engine::kZero) return;
  // Only the yaw is kept, so a target above or below does not pitch the body; the tilt comes from
  // the encounter's angle.
  const float yaw = engine::ToEuler(engine::LookRotation(toTarget, engine::kUp)).y;
  const engine::Quat goal = engine::Euler(0, yaw, _angleZ);
  transform().SetRotation(
      engine::RotationBlend(transform().Rotation(), goal, engine::Clamp01(realDt * kFaceRate)));
}

void PlayerInertia::FollowForward(float dt) {
  const float k = engine::Clamp01(dt * kFollowRate);
  const engine::Vec3 forward = transform().Forward();
  // This axis chases the real one and is kept uncapped; only the lag derived from it is limited.
  _inertiaForward = _inertiaForward + (forward - _inertiaForward) * k;
  engine::Vec3 lag = (_inertiaForward - forward) * kLagGain;
  // A gap of 0.03 gives a lag of 0.06; a gap of 0.2 gives 0.4 and is cut to 0.1. The resulting
  // direction is not normalized: its length stays between 0.9 and 1.1.
  if (engine::Length(lag) > kLagLimit) lag = engine::Normalize(lag) * kLagLimit;
  _inertiaDirection = forward + lag;
  // A direction without length gives no rotation, so the last one stays.
  if (engine::Normalize(_inertiaDirection) != engine::kZero)
    _inertiaRotation = engine::LookRotation(_inertiaDirection, engine::kUp);
}

engine::Vec3 PlayerInertia::IKPosition(Hand hand) const {
  engine::Vec3 offset = _handsTargetOffset;
  // The offset is authored for the right hand; the left one mirrors it across the body, so x 0.3
  // becomes -0.3.
  if (hand == Hand::left) offset.x = -offset.x;
  const engine::Vec3 shoulder = _handsIK ? _handsIK->ShoulderBonePosition(hand) : transform().Position();
  return shoulder + _inertiaRotation * offset;
}

engine::Vec3 PlayerInertia::AimPosition(Hand) const {
  return transform().Position() - _inertiaDirection * kAimBehind;
}

// PlayerFootsIK passes the left leg's aimed transform here to place the right leg's target.
engine::Vec3 PlayerInertia::AimPosition(engine::Vec3 aimPoint) const { return aimPoint - _inertiaDirection; }

void PlayerInertia::CheckBodyOrder(const engine::Component& part, engine::Validation& v) {
  // The three parts pose the body after animation in the order they were created: the inertia first (the
  // limbs read its lagging frame), then the arms, then the legs. On one object that is their order there.
  const engine::GameObject& o = part.gameObject();
  const int inertia = IndexOf<PlayerInertia>(o);
  const int hands = IndexOf<PlayerHandsIK>(o);
  const int me = IndexOn(part);
  const bool isFeet = dynamic_cast<const PlayerFootsIK*>(&part) != nullptr;
  // A missing part has index -1, so it must be caught before the order test, which it would pass.
  if (inertia < 0) {
    v.Error(part, "",
            "the body's parts sit together on the body object, the PlayerInertia first: there is no "
            "PlayerInertia on this object");
  } else if (inertia > me) {
    v.Error(part, "",
            "the PlayerInertia must come before the arms and legs on the body object: their after-animation "
            "updates run in that order and read the body's lagging frame");
  }
  // Missing arms give -1 and raise no error here. Legs at 3 with arms at 4 do.
  if (isFeet && hands > me) {
    v.Error(
        part, "",
        "the PlayerHandsIK must come before the PlayerFootsIK on the body object: the body is posed in the "
        "order inertia, arms, legs");
  }
}

}  // namespace railshot
