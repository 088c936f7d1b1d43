// The engine's clocks: time scale, fixed step, scaled and real deltas, game and real time, frame count.
// The world advances them early in each frame; where each frame's real delta comes from is the Clock's.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace engine {

/// What a per-frame hook needs to know about time; passed to every Update and LateUpdate.
struct Frame {
  float dt = 0;        ///< scaled delta of this frame (real delta x time scale)
  float realDt = 0;    ///< unscaled delta of this frame
  uint64_t index = 0;  ///< frame number, the first frame is 1
};

/// The clocks. Only the world advances them; game code writes the scale and the fixed step.
class Time {
 public:
  float Scale() const { return scale_; }
  void SetScale(float s) { scale_ = s; }
  float FixedStep() const { return fixedStep_; }
  void SetFixedStep(float s) { fixedStep_ = s; }
  /// Scaled delta of the current frame.
  float Delta() const { return static_cast<float>(delta_); }
  /// Unscaled delta of the current frame.
  float RealDelta() const { return static_cast<float>(realDelta_); }
  double DeltaPrecise() const { return delta_; }
  double RealDeltaPrecise() const { return realDelta_; }
  /// Sum of scaled deltas since the application started.
  double GameTime() const { return gameTime_; }
  /// Sum of real deltas since the application started.
  double RealTime() const { return realTime_; }
  /// Frames since the application started; 1 during the first frame.
  uint64_t FrameCount() const { return frame_; }
  Frame Current() const { return Frame{Delta(), RealDelta(), frame_}; }

  /// Starts a new frame (a scene load happens with the previous clocks; only the count moves).
  void BeginFrame() { ++frame_; }
  /// Early in the frame, after any scene load: advances every clock by one real delta at the current scale.
  /// The delta is taken as given: the wall clock caps its own, and a headless run's is the one its caller
  /// chose.
  void Advance(double realDelta);

 private:
  float scale_ = 1;
  float fixedStep_ = 0.02f;
  double delta_ = 0;
  double realDelta_ = 0;
  double gameTime_ = 0;
  double realTime_ = 0;
  uint64_t frame_ = 0;
};

/// One step of a timed blend: t + delta ÷ duration, clamped to [0, 1]. Within 1e-6 of 1 it lands on 1, the
/// same allowance the routine waits give, so a blend of d seconds at a fixed delta takes exactly d seconds
/// despite the rounding of float sums.
inline float AdvanceProgress(float t, float delta, float duration) {
  float next = duration > 0 ? t + delta / duration : 1.0f;
  if (next > 1.0f - 1e-6f) next = 1.0f;
  return next < 0 ? 0.0f : next;
}

/// Where a frame's real delta comes from.
class Clock {
 public:
  virtual ~Clock() = default;
  /// The real delta of the frame that is starting, in seconds.
  virtual double NextDelta() = 0;
};

/// A fixed real delta per frame: headless runs, tests and replays.
class FixedClock final : public Clock {
 public:
  explicit FixedClock(double dt) : dt_(dt) {}
  double NextDelta() override { return dt_; }
  void SetDelta(double dt) { dt_ = dt; }

 private:
  double dt_;
};

/// The wall clock: the time since the previous frame began (0 for the first frame), capped.
class RealClock final : public Clock {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  /// Longest delta a frame may report, so that a stall (a dragged window, a breakpoint) does not make every
  /// timer jump.
  static constexpr double kMaxDelta = 1.0 / 3.0;

  /// `now` reads the time; the steady clock unless a test supplies its own.
  explicit RealClock(std::function<TimePoint()> now = [] { return std::chrono::steady_clock::now(); })
      : now_(std::move(now)) {}
  double NextDelta() override;

 private:
  std::function<TimePoint()> now_;
  bool started_ = false;
  TimePoint last_{};
};

}  // namespace engine
