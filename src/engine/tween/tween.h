// Tweens as frame routines: a float or a rotation blended over a duration of game or real time.
// A component starts them and owns them (owner.StartRoutine(TweenFloat(world().time(), ...))).
#pragma once

#include <functional>

#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/math/math.h"

namespace engine {

/// Which clock a tween runs on: game time slows with the time scale, real time does not.
enum class TimeBase { Game, Real };

/// Shapes the blend: maps progress in [0, 1] to a blend weight (InOutCubic, say); null is linear.
using Ease = float (*)(float);

/// Sets `set(from → to)` once per frame, the first time at once: progress t grows by the frame's delta
/// ÷ duration, clamped to [0, 1], and the routine ends after setting t = 1. A duration ≤ 0 sets `to`
/// at once. `time` is the world's clock (world().time()) and must outlive the routine.
Routine TweenFloat(const Time& time, std::function<void(float)> set, float from, float to, float duration,
                   TimeBase base, Ease ease = nullptr);

/// Turns `target`'s world rotation from where it is when the routine starts to `to`, the same way as
/// TweenFloat; ends at once, and harmlessly, if the target is removed.
Routine RotateTo(const Time& time, Ref<Transform> target, Quat to, float duration, TimeBase base,
                 Ease ease = nullptr);

}  // namespace engine
