// The clocks' arithmetic: capping real deltas and accumulating game and real time.
// Which clock feeds a run is the caller's choice.
#include "engine/core/time.h"

#include <algorithm>

namespace engine {

void Time::Advance(double realDelta) {
  realDelta_ = std::clamp(realDelta, 0.0, kMaxRealDelta);
  delta_ = realDelta_ * static_cast<double>(scale_);
  realTime_ += realDelta_;
  gameTime_ += delta_;
}

double RealClock::NextDelta() {
  const auto now = std::chrono::steady_clock::now();
  if (!started_) {
    started_ = true;
    last_ = now;
    return 0;
  }
  const double dt = std::chrono::duration<double>(now - last_).count();
  last_ = now;
  return dt;
}

}  // namespace engine
