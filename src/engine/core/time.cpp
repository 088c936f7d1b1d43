// The clocks' arithmetic: accumulating game and real time, and the wall clock's capped deltas.
// Which clock feeds a run is the caller's choice.
#include "engine/core/time.h"

#include <algorithm>

namespace engine {

void Time::Advance(double realDelta) {
  realDelta_ = realDelta;
  delta_ = realDelta_ * static_cast<double>(scale_);
  realTime_ += realDelta_;
  gameTime_ += delta_;
}

double RealClock::NextDelta() {
  const TimePoint now = now_();
  if (!started_) {
    started_ = true;
    last_ = now;
    return 0;
  }
  const double dt = std::chrono::duration<double>(now - last_).count();
  last_ = now;
  return std::clamp(dt, 0.0, kMaxDelta);
}

}  // namespace engine
