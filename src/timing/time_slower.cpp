// The ramps of the time scale and the delayed return to slow motion after a shot.
// Who asks for which speed is the encounters' and the weapon's business.
#include "timing/time_slower.h"

#include "encounters/action_controller.h"
#include "engine/core/world.h"
#include "engine/math/math.h"
#include "engine/scene/registry.h"
#include "ui/tutorial.h"

namespace railshot {

namespace {
constexpr float kStepPerScale = 0.02f;
constexpr float kSlowRampSeconds = 0.5f;
constexpr float kFireScale = 0.3f;
constexpr float kFireRampSeconds = 0.1f;
constexpr float kEncounterScale = 0.2f;
}  // namespace

void TimeSlower::Declare(engine::TypeBuilder<TimeSlower>& t) {
  t.RS_RUNTIME(active)
      .Computed("_unslower", "bool", [](const TimeSlower& s) { return s._unslower.IsSet(); })
      .RS_OP(Slow)
      .RS_OP(UnslowFire)
      .RS_OP(SlowFire);
}

void TimeSlower::Awake() {
  instance_ = this;
  SetScale(1);
}

void TimeSlower::SetScale(float scale) {
  world().time().SetScale(scale);
  world().time().SetFixedStep(scale * kStepPerScale);
}

void TimeSlower::Slow(float value) { StartRoutine(TimeSlowerAnim(value, kSlowRampSeconds)); }

void TimeSlower::UnslowFire(float time) {
  StartRoutine(TimeSlowerAnim(kFireScale, kFireRampSeconds));
  StopRoutine(_unslower);
  _unslower = StartRoutine(UnslowFireAnim(time));
}

void TimeSlower::SlowFire() {
  auto* controller = Actions::ActionController::Instance();
  if (!controller || !controller->Active()) return;
  StartRoutine(TimeSlowerAnim(Tutorial::Active() ? 0.0f : kEncounterScale, kFireRampSeconds));
}

engine::Routine TimeSlower::TimeSlowerAnim(float value, float time) {
  active = false;
  co_await engine::NextFrame();
  active = true;
  float t = 0;
  if (value == 1) time *= 2;
  const float s0 = world().time().Scale();
  while (t < 1 && active) {
    t = engine::AdvanceProgress(t, world().time().RealDelta(), time);
    // Exactly the target on the frame the ramp completes, whatever rounding the blend would leave.
    SetScale(t >= 1 ? value : s0 + (value - s0) * t);
    co_await engine::NextFrame();
  }
}

engine::Routine TimeSlower::UnslowFireAnim(float time) {
  co_await engine::WaitRealSeconds(time);
  SlowFire();
}

}  // namespace railshot
