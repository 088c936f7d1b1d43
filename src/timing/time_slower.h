// Slow motion: the only writer of the time scale and the physics step. Every change is a linear ramp in
// real time, so it lasts the same wall-clock time at any scale. Encounters and shots ask for the changes.
#pragma once

#include "engine/core/component.h"
#include "engine/scene/declare.h"

namespace railshot {

/// The level's time control; a singleton.
class TimeSlower : public engine::Component {
 public:
  static void Declare(engine::TypeBuilder<TimeSlower>& t);

  /// The level's time control, or null.
  static TimeSlower* Instance() { return instance_.Get(); }

  /// When created: becomes the instance, resets the scale to 1 and the physics step to 0.02 s.
  void Awake() override;
  /// Ramps the time scale to `value` over 0.5 s of real time (1.0 s when `value` is exactly 1).
  void Slow(float value);
  /// The speed-up after a shot: up to 0.3, and back to slow motion `time` real seconds after the last shot.
  void UnslowFire(float time);
  /// Sinks the speed back to the encounter's slow value, if an encounter is running.
  void SlowFire();

 private:
  engine::Routine TimeSlowerAnim(float value, float time);
  engine::Routine UnslowFireAnim(float time);
  void SetScale(float scale);

  static inline engine::Ref<TimeSlower> instance_;

  bool active = false;
  engine::RoutineHandle _unslower;
};

}  // namespace railshot
