// The shot shake's course: a curve over 0.2 real seconds mapped onto a roll between two limits.
// The curve's shape comes with the scene.
#include "camera/shake_camera.h"

#include "engine/core/world.h"
#include "engine/math/math.h"
#include "engine/scene/registry.h"

namespace railshot {

namespace {
constexpr float kShakeSeconds = 0.2f;
constexpr float kRollLimit = 1.5f;
}  // namespace

void ShakeCamera::Declare(engine::TypeBuilder<ShakeCamera>& t) {
  t.RS_FIELD(_shakeObject)
      .Required("the shake rolls the transform that carries the camera")
      .RS_FIELD(_shootShakeCurve)
      .RS_RUNTIME(_shootShaking)
      .RS_OP(ShootShake);
}

void ShakeCamera::Awake() { instance_ = this; }

void ShakeCamera::ShootShake() { StartRoutine(ShootShakeAnim()); }

engine::Routine ShakeCamera::ShootShakeAnim() {
  if (_shootShaking) {
    _shootShaking = false;
    co_await engine::NextFrame();
  }
  _shootShaking = true;
  const engine::Quat low = engine::Euler(0, 0, -kRollLimit);
  const engine::Quat high = engine::Euler(0, 0, kRollLimit);
  float t = 0;
  while (t < 1) {
    t = engine::AdvanceProgress(t, world().time().RealDelta(), kShakeSeconds);
    const float c = _shootShakeCurve.Evaluate(t);
    _shakeObject->SetLocalRotation(engine::RotationBlend(low, high, (c + 1) * 0.5f));
    co_await engine::NextFrame();
  }
  _shakeObject->SetLocalRotation(engine::kIdentity);
  _shootShaking = false;
}

}  // namespace railshot
