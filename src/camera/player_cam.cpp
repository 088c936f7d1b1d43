// The rig's views, its state machine, its per-frame placement and its eased transitions on real time.
// Where the character is comes from the character; what an encounter looks at comes from its action.
#include "camera/player_cam.h"

#include "camera/easing_functions.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/scene/registry.h"
#include "game/game.h"
#include "player/player.h"

namespace railshot {

namespace {
constexpr float kMenuYaw = 225;
constexpr float kStartGlideSeconds = 1;
constexpr float kModeBlendSeconds = 1;
constexpr float kDeathFovSeconds = 1;
constexpr float kSmoothingFadeRate = 2;  // the follow smoothing fades in over half a second of game time
constexpr float kShownFovShare = 0.5f;

// The components of v that the look axes name; the others are 0.
engine::Vec3 KeepAxes(engine::Vec3 v, CameraLookAxis axis) {
  switch (axis) {
    case CameraLookAxis::XYZ:
      return v;
    case CameraLookAxis::XY:
      return {v.x, v.y, 0};
    case CameraLookAxis::XZ:
      return {v.x, 0, v.z};
    case CameraLookAxis::YZ:
      return {0, v.y, v.z};
    case CameraLookAxis::X:
      return {v.x, 0, 0};
    case CameraLookAxis::Y:
      return {0, v.y, 0};
    case CameraLookAxis::Z:
      return {0, 0, v.z};
  }
  return v;
}

// The components named by the look axes from `named`, the others from `rest`.
engine::Vec3 MixAxes(engine::Vec3 named, engine::Vec3 rest, CameraLookAxis axis) {
  const engine::Vec3 mask = KeepAxes(engine::kOne, axis);
  return named * mask + rest * (engine::kOne - mask);
}
}  // namespace

void PlayerCam::Declare(engine::TypeBuilder<PlayerCam>& t) {
  t.RS_FIELD(_menuViewTarget)
      .RS_FIELD(_flyViewTarget)
      .RS_FIELD(_actionTargetHeight)
      .RS_FIELD(_actionCameraOffset)
      .RS_FIELD(_lerpDirection)
      .Min(0)
      // The camera shows half of it, and a camera's field of view lies strictly between 0 and 180.
      .RS_FIELD(_flyingFOV)
      .Above(0)
      .Below(360)
      .RS_FIELD(_menuOffset)
      .RS_FIELD(_floatingSpeed)
      .Min(0)
      .RS_FIELD(_floatingCurve)
      .RS_FIELD(_floatingScale)
      .RS_FIELD(_floatingTransform)
      .RS_RUNTIME(_camera)
      .RS_RUNTIME(state)
      .RS_RUNTIME(_offsetPosition)
      .RS_RUNTIME(_offsetDistance)
      .RS_RUNTIME(_lookAtTarget)
      .RS_RUNTIME(_targetFOV)
      .RS_RUNTIME(_lookAtTargetAnglez)
      .RS_RUNTIME(_lerpDirectionPower)
      .RS_RUNTIME(_cameraPosition)
      .RS_RUNTIME(_curFloatingTime)
      .RS_RUNTIME(_lookAtDuration)
      .RS_RUNTIME(_direction)
      .RS_RUNTIME(_lookAxis)
      .RS_RUNTIME(_lookTargetTransform)
      .RS_OP(Follow)
      .NeedsInScene<Player>("every view is placed around the character")
      .Check([](const PlayerCam& c, engine::Validation& v) {
        // When created, the rig takes the first camera below it, skipping inactive objects as every such
        // search does.
        if (!c.gameObject().GetComponentInChildrenOnceActive<engine::Camera>()) {
          v.Error(c, "",
                  "the rig needs its game camera, a Camera on the rig or an active object below it: taps are "
                  "aimed through it");
        }
      });
}

void PlayerCam::Awake() {
  instance_ = this;
  _camera = GetComponentInChildren<engine::Camera>();
}

void PlayerCam::Start() {
  _offsetPosition = transform().LocalPosition();
  _offsetDistance = engine::Length(_offsetPosition);
  transform().SetParent(nullptr, true);
  Subscribe<&PlayerCam::Game_OnStartGameAction>(Game::OnStartGameAction);
  Subscribe<&PlayerCam::Game_OnFinishGameAction>(Game::OnWinGameAction);
}

void PlayerCam::LateUpdate(const engine::Frame&) {
  engine::Transform& rig = transform();
  switch (state) {
    case State::menu:
      rig.SetPosition(MenuPosition());
      rig.SetRotation(MenuRotation());
      break;
    case State::playerFollow:
      rig.SetPosition(PlayerFollowPosition(_direction));
      PlayerFollowTransformRotation();
      SetBob(FloatingOffset());
      break;
    case State::lookAtTarget:
      rig.SetPosition(LookAtTargetPosition());
      rig.SetRotation(LookAtTargetRotation());
      break;
    case State::finish:
    case State::die:
      PlayerFollowTransformRotation();
      break;
    case State::transit:
      break;
  }
}

void PlayerCam::LookAt(Actions::Action* action) {
  if (state != State::playerFollow) return;
  _lookAtTarget = action->CamTarget();
  _targetFOV = action->FOV();
  _cameraPosition = action->CameraPosition();
  _lookAtTargetAnglez = action->CameraAngleZ();
  _lookAtDuration = action->LookDuration();
  StartRoutine(LookAtAnim());
}

void PlayerCam::Follow(float animDuration) {
  if (Player::Instance()->Alive()) {
    StartRoutine(FollowAnim(animDuration));
    return;
  }
  state = State::die;
  StartRoutine(ChangeFOVAnim(kDeathFovSeconds, _flyingFOV));
}

void PlayerCam::ChangeDirection(PathTrigger* trigger) {
  _direction = trigger->CameraDirection();
  if (_direction == CameraDirection::forward && state == State::playerFollow) {
    StartRoutine(FollowForwardAnim());
  }
  if (_direction == CameraDirection::lookAtPoint) {
    _lookAxis = trigger->CameraLookAxis();
    _lookTargetTransform = trigger->CameraLookPoint();
    if (state == State::playerFollow) StartRoutine(FollowLookAtAnim());
  }
}

void PlayerCam::Game_OnStartGameAction() { StartRoutine(StartGameFollowAnim()); }

void PlayerCam::Game_OnFinishGameAction() { state = State::finish; }

// ---- Views ----

engine::Vec3 PlayerCam::P() const { return Player::Instance()->Position(); }

engine::Quat PlayerCam::Rp() const { return Player::Instance()->Rotation(); }

float PlayerCam::ScaledDelta() const { return world().time().Delta(); }

float PlayerCam::RealDelta() const { return world().time().RealDelta(); }

engine::Vec3 PlayerCam::MenuPosition() const {
  return P() + (Rp() * engine::Euler(0, kMenuYaw, 0)) * _menuOffset;
}

engine::Quat PlayerCam::MenuRotation() const {
  // A rig without a menu target looks at the character itself.
  const engine::Vec3 target = _menuViewTarget ? _menuViewTarget->Position() : P();
  return engine::LookRotation(target - Position(), engine::kUp, transform().Rotation());
}

engine::Vec3 PlayerCam::PlayerFollowPosition(CameraDirection d) const {
  // A look-at-point mode whose trigger named no point frames the character as the forward mode does.
  if (d == CameraDirection::lookAtPoint && _lookTargetTransform) {
    const engine::Vec3 v = KeepAxes(_lookTargetTransform->Position() - P(), _lookAxis);
    return P() + engine::LookRotation(v, engine::kUp, Rp()) * _offsetPosition;
  }
  return P() + Rp() * _offsetPosition;
}

engine::Quat PlayerCam::PlayerFollowRotation(CameraDirection d) const {
  const engine::Vec3 c = Position();
  // Without a fly target the rig looks the way the character flies.
  const engine::Vec3 f = _flyViewTarget ? _flyViewTarget->Position() - c : engine::Forward(Rp());
  engine::Vec3 w = f;
  if (d == CameraDirection::lookAtPoint && _lookTargetTransform) {
    w = MixAxes(_lookTargetTransform->Position() - c, f, _lookAxis);
  }
  return engine::LookRotation(w, engine::kUp, transform().Rotation());
}

engine::Vec3 PlayerCam::LookAtTargetPosition() const {
  if (!_lookAtTarget) return heldPosition_;
  const engine::Vec3 p = P();
  const engine::Vec3 target = _lookAtTarget->Position();
  const float a = _lookAtTargetAnglez;
  const engine::Vec3 h{0, _actionTargetHeight, 0};
  const engine::Vec3 d = target - (p + h);
  const engine::Vec3 u1 = engine::Normalize({d.x, 0, d.z});
  const engine::Vec3 v = engine::Euler(u1.x * a, 0, u1.z * a) * h;
  const engine::Vec3 pivot = p + v;
  const engine::Vec3 d2 = target - pivot;
  const engine::Vec3 u2 = engine::Normalize({d2.x, 0, d2.z});
  const engine::Vec3 side = engine::Normalize(engine::Euler(-90 * u2.x, 0, -90 * u2.z) * v);
  float k = _actionCameraOffset.z;
  if (_cameraPosition == Actions::CameraPosition::Default) k = _actionCameraOffset.y;
  if (_cameraPosition == Actions::CameraPosition::Left) k = _actionCameraOffset.x;
  return pivot - engine::Normalize(target - pivot) * _offsetDistance + k * side;
}

engine::Quat PlayerCam::LookAtTargetRotation() {
  if (!_lookAtTarget) return heldRotation_;
  transform().LookAt(_lookAtTarget->Position());
  const engine::Vec3 angles = transform().EulerAngles();
  return engine::Euler(angles.x, angles.y, _lookAtTargetAnglez);
}

engine::Vec3 PlayerCam::FloatingOffset() {
  _curFloatingTime += ScaledDelta() * _floatingSpeed;
  if (_curFloatingTime >= 1) _curFloatingTime -= 1;
  const float c = _floatingCurve.Evaluate(_curFloatingTime);
  return {_floatingScale.x * c, _floatingScale.y * c, 0};
}

void PlayerCam::PlayerFollowTransformRotation() {
  const float dt = ScaledDelta();
  const float k = 1 + (_lerpDirection * dt - 1) * _lerpDirectionPower;
  transform().SetRotation(engine::RotationBlend(transform().Rotation(), PlayerFollowRotation(_direction), k));
  _lerpDirectionPower = engine::Clamp01(_lerpDirectionPower + kSmoothingFadeRate * dt);
}

void PlayerCam::SetBob(engine::Vec3 local) {
  if (_floatingTransform) _floatingTransform->SetLocalPosition(local);
}

void PlayerCam::HoldPlacement() {
  heldPosition_ = transform().Position();
  heldRotation_ = transform().Rotation();
}

// ---- Transitions ----
// Each waits for the end of the frame in which it was asked for, so the character has moved and every
// other request of the frame has been made; then it steps once per frame on real time until t reaches 1,
// and takes one more frame to notice that before it hands the rig to the per-frame placement.

engine::Routine PlayerCam::StartGameFollowAnim() {
  co_await engine::EndOfFrame();
  state = State::transit;
  StartRoutine(ChangeFOVAnim(kStartGlideSeconds, _flyingFOV));
  float t = 0;
  do {
    t = engine::AdvanceProgress(t, RealDelta(), kStartGlideSeconds);
    const float e = EasingFunctions::InOutCubic(t);
    transform().SetPosition(engine::Lerp(MenuPosition(), PlayerFollowPosition(_direction), e));
    transform().SetRotation(engine::RotationBlend(MenuRotation(), PlayerFollowRotation(_direction), e));
    SetBob(engine::Lerp(engine::kZero, FloatingOffset(), e));
    co_await engine::NextFrame();
  } while (t < 1);
  _lerpDirectionPower = 0;
  state = State::playerFollow;
}

engine::Routine PlayerCam::LookAtAnim() {
  co_await engine::EndOfFrame();
  state = State::transit;
  const engine::Quat start = transform().Rotation();
  // An encounter without a camera target keeps the rig where the turn began.
  if (!_lookAtTarget) HoldPlacement();
  const float d = _lookAtDuration;
  StartRoutine(ChangeFOVAnim(d, _targetFOV));
  float t = 0;
  do {
    t = engine::AdvanceProgress(t, RealDelta(), d);
    const float e = EasingFunctions::InOutCubic(t);
    transform().SetPosition(engine::Lerp(PlayerFollowPosition(_direction), LookAtTargetPosition(), e));
    transform().SetRotation(engine::RotationBlend(start, LookAtTargetRotation(), e));
    SetBob(engine::Lerp(FloatingOffset(), engine::kZero, e));
    co_await engine::NextFrame();
  } while (t < 1);
  state = State::lookAtTarget;
}

engine::Routine PlayerCam::FollowAnim(float animDuration) {
  co_await engine::EndOfFrame();
  state = State::transit;
  const engine::Quat start = transform().Rotation();
  // With no look-at target ever taken, the glide back starts where the rig stands.
  if (!_lookAtTarget) HoldPlacement();
  StartRoutine(ChangeFOVAnim(animDuration, _flyingFOV));
  float t = 0;
  do {
    t = engine::AdvanceProgress(t, RealDelta(), animDuration);
    const float e = EasingFunctions::InOutCubic(t);
    transform().SetPosition(engine::Lerp(LookAtTargetPosition(), PlayerFollowPosition(_direction), e));
    transform().SetRotation(engine::RotationBlend(start, PlayerFollowRotation(_direction), e));
    SetBob(engine::Lerp(engine::kZero, FloatingOffset(), e));
    co_await engine::NextFrame();
  } while (t < 1);
  if (state == State::finish) co_return;
  _lerpDirectionPower = 0;
  state = State::playerFollow;
}

engine::Routine PlayerCam::FollowForwardAnim() {
  return BlendFollowModes(CameraDirection::lookAtPoint, CameraDirection::forward);
}

engine::Routine PlayerCam::FollowLookAtAnim() {
  return BlendFollowModes(CameraDirection::forward, CameraDirection::lookAtPoint);
}

engine::Routine PlayerCam::BlendFollowModes(CameraDirection from, CameraDirection to) {
  co_await engine::EndOfFrame();
  state = State::transit;
  // Leaving a look-at-point mode that never had a point: start where the rig stands.
  const bool fromHeld = from == CameraDirection::lookAtPoint && !_lookTargetTransform;
  if (fromHeld) HoldPlacement();
  float t = 0;
  do {
    t = engine::AdvanceProgress(t, RealDelta(), kModeBlendSeconds);
    const float e = EasingFunctions::InOutCubic(t);
    const engine::Vec3 startPosition = fromHeld ? heldPosition_ : PlayerFollowPosition(from);
    transform().SetPosition(engine::Lerp(startPosition, PlayerFollowPosition(to), e));
    const engine::Quat startRotation = fromHeld ? heldRotation_ : PlayerFollowRotation(from);
    transform().SetRotation(engine::RotationBlend(startRotation, PlayerFollowRotation(to), e));
    co_await engine::NextFrame();
  } while (t < 1);
  state = State::playerFollow;
}

engine::Routine PlayerCam::ChangeFOVAnim(float time, float fov) {
  if (!_camera) co_return;
  const float f0 = _camera->FieldOfView();
  const float target = fov * kShownFovShare;
  float t = 0;
  do {
    t = engine::AdvanceProgress(t, RealDelta(), time);
    // Exactly the target once the ramp completes, whatever rounding the blend would leave.
    _camera->SetFieldOfView(t >= 1 ? target : f0 + (target - f0) * EasingFunctions::InOutCubic(t));
    co_await engine::NextFrame();
  } while (t < 1);
}

}  // namespace railshot
