// The tween routines: progress by the chosen clock's delta, eased, written once per frame.
// When they resume is the scheduler's business; what they write is the caller's.
#include "engine/tween/tween.h"

#include <utility>

namespace engine {
namespace {

// Progress is kept as elapsed seconds in double precision and counts as done within the routines'
// tolerance, so a 0.5 s tween at 1/60 s per frame takes exactly 30 steps.
class Progress {
 public:
  Progress(const Time& time, float duration, TimeBase base) : time_(time), duration_(duration), base_(base) {}

  /// Advances by this frame's delta; the new t in [0, 1].
  float Step() {
    elapsed_ += base_ == TimeBase::Game ? time_.DeltaPrecise() : time_.RealDeltaPrecise();
    if (elapsed_ + Scheduler::kWaitTolerance >= duration_) return 1.0f;
    return Clamp01(static_cast<float>(elapsed_ / duration_));
  }

 private:
  const Time& time_;
  double duration_;
  TimeBase base_;
  double elapsed_ = 0;
};

float Shape(Ease ease, float t) { return ease ? ease(t) : t; }

}  // namespace

Routine TweenFloat(const Time& time, std::function<void(float)> set, float from, float to, float duration,
                   TimeBase base, Ease ease) {
  if (duration <= 0) {
    set(to);
    co_return;
  }
  Progress progress(time, duration, base);
  for (;;) {
    const float t = progress.Step();
    // The last value is `to` itself, not a blend that rounds near it.
    set(t >= 1.0f ? to : LerpUnclamped(from, to, Shape(ease, t)));
    if (t >= 1.0f) co_return;
    co_await NextFrame();
  }
}

Routine RotateTo(const Time& time, Ref<Transform> target, Quat to, float duration, TimeBase base, Ease ease) {
  if (!target) co_return;
  if (duration <= 0) {
    target->SetRotation(to);
    co_return;
  }
  const Quat start = target->Rotation();
  Progress progress(time, duration, base);
  for (;;) {
    const float t = progress.Step();
    target->SetRotation(t >= 1.0f ? to : RotationBlend(start, to, Shape(ease, t)));
    if (t >= 1.0f) co_return;
    co_await NextFrame();
    if (!target) co_return;
  }
}

}  // namespace engine
