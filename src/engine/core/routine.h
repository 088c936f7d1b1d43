// Frame routines: C++20 coroutines owned by a component that wait for frames, game or real seconds,
// or the end of the frame. The scheduler keeps them by what they wait for; the world tells it when.
#pragma once

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <utility>
#include <vector>

namespace engine {

class Component;
class Scheduler;

/// The return type of a frame routine. Created suspended; Component::StartRoutine runs it.
class Routine {
 public:
  struct promise_type {
    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { std::terminate(); }
    /// Routine frames come from a per-thread pool of a few sizes: starting one in a steady frame allocates
    /// nothing once a frame of its size has been freed before.
    static void* operator new(std::size_t size);
    static void operator delete(void* frame, std::size_t size) noexcept;

    Scheduler* scheduler = nullptr;
    uint32_t slot = 0;
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Routine& operator=(Routine&& other) noexcept {
    if (this != &other) {
      if (handle_) handle_.destroy();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() {
    if (handle_) handle_.destroy();
  }

  /// Hands the coroutine over to the scheduler.
  Handle Release() { return std::exchange(handle_, {}); }

 private:
  explicit Routine(Handle h) : handle_(h) {}
  Handle handle_;
};

/// Identifies a started routine; stays valid (and harmless) after the routine ends.
struct RoutineHandle {
  uint32_t slot = UINT32_MAX;
  uint32_t generation = 0;
  bool IsSet() const { return slot != UINT32_MAX; }
};

enum class WaitKind : uint8_t { None, NextFrame, GameSeconds, RealSeconds, EndOfFrame };

/// What a routine waits for: `co_await engine::NextFrame()` and the like.
struct WaitFor {
  WaitKind kind;
  double seconds = 0;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};

/// Resume in the next frame's routine step.
inline WaitFor NextFrame() { return {WaitKind::NextFrame}; }
/// Resume once at least `s` seconds of game (scaled) time have passed; s <= 0 means the next frame.
inline WaitFor WaitGameSeconds(double s) { return {WaitKind::GameSeconds, s}; }
/// Resume once at least `s` seconds of real time have passed; s <= 0 means the next frame.
inline WaitFor WaitRealSeconds(double s) { return {WaitKind::RealSeconds, s}; }
/// Resume after this frame's drawing.
inline WaitFor EndOfFrame() { return {WaitKind::EndOfFrame}; }

/// Runs the routines of one world. Frames touch only the routines that resume.
class Scheduler {
 public:
  /// "At least N seconds" allows this much, so a 0.5 s wait at 1/60 s per frame is exactly 30 frames.
  static constexpr double kWaitTolerance = 1e-6;

  Scheduler();
  ~Scheduler();
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  /// Starts `routine` for `owner` and runs it at once up to its first wait.
  RoutineHandle Start(Component* owner, Routine routine);
  /// Drops a routine at its current wait; nothing happens if it has ended.
  void Stop(RoutineHandle handle);
  /// Drops every routine that `owner` started.
  void StopAll(Component* owner);
  /// True while the routine has neither ended nor been stopped.
  bool IsRunning(RoutineHandle handle) const;
  /// Number of routines alive.
  std::size_t Count() const { return live_; }

  /// After the per-frame hooks: resumes routines whose frame or timed wait is over, in the order they
  /// started.
  void ResumeFrameWaits(uint64_t frame, double gameTime, double realTime);
  /// At the end of the frame, after drawing: resumes routines that wait for the end of this frame.
  void ResumeEndOfFrame();

  /// Called by a suspending routine: registers what it waits for.
  void Wait(uint32_t slot, WaitKind kind, double seconds);
  /// The clocks that timed waits start from (set by the world once the frame's clocks have advanced).
  void SetNow(uint64_t frame, double gameTime, double realTime) {
    frame_ = frame;
    gameTime_ = gameTime;
    realTime_ = realTime;
  }

 private:
  struct Slot {
    Routine::Handle handle;
    Component* owner = nullptr;
    uint64_t seq = 0;
    uint64_t waitFrame = 0;
    uint32_t generation = 1;
    // The owner's routines form a list through their slots, newest first, so that starting and ending
    // one never grows a list of the component's.
    uint32_t olderOfOwner = UINT32_MAX;
    uint32_t newerOfOwner = UINT32_MAX;
    WaitKind wait = WaitKind::None;
    bool running = false;
    bool stopRequested = false;
  };
  struct Timed {
    double deadline;
    uint64_t seq;
    uint32_t slot;
    uint32_t generation;
  };
  struct Due {
    uint64_t seq;
    uint32_t slot;
    uint32_t generation;
  };

  void Resume(uint32_t slot);
  void Free(uint32_t slot);
  void Unlink(Slot& s);
  void PopDue(std::vector<Timed>& heap, double now, WaitKind kind);
  bool Waiting(uint32_t slot, uint32_t generation, WaitKind kind) const;

  std::vector<Slot> slots_;
  std::vector<uint32_t> free_;
  std::vector<Due> nextFrame_;
  std::vector<Due> endOfFrame_;
  std::vector<Due> endOfFrameRun_;
  std::vector<Timed> gameWaits_;
  std::vector<Timed> realWaits_;
  std::vector<Due> due_;
  std::vector<Due> keep_;
  std::size_t live_ = 0;
  uint64_t nextSeq_ = 1;
  uint64_t frame_ = 0;
  double gameTime_ = 0;
  double realTime_ = 0;
};

}  // namespace engine
