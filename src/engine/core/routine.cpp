// The scheduler behind frame routines: slots, wait lists and the resume order.
// Which component owns a routine, and when its frame steps run, is the world's business.
#include "engine/core/routine.h"

#include <algorithm>

#include "engine/core/assert.h"
#include "engine/core/component.h"

namespace engine {
namespace {

// The sanitizers see every frame come and go; a pool would hide a frame used after its routine ended.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPoolFrames = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kPoolFrames = false;
#else
constexpr bool kPoolFrames = true;
#endif
#else
constexpr bool kPoolFrames = true;
#endif

// Free routine frames by size, in steps of kFrameStep bytes up to kFrameSizes steps; larger ones are not
// kept.
constexpr std::size_t kFrameStep = 64;
constexpr std::size_t kFrameSizes = 32;

struct FramePool {
  void* free[kFrameSizes] = {};
  uint32_t count[kFrameSizes] = {};
  ~FramePool();
};

thread_local FramePool t_framePool;
thread_local bool t_framePoolGone = false;  // frames freed after the thread's pool went go straight back

FramePool::~FramePool() {
  t_framePoolGone = true;
  for (void*& head : free) {
    while (head) {
      void* next = *static_cast<void**>(head);
      ::operator delete(head);
      head = next;
    }
  }
}

std::size_t FrameClass(std::size_t size) { return (size + kFrameStep - 1) / kFrameStep; }

// Frames of every size kept ready before play: a kind of routine first started in the middle of an
// encounter finds its frame waiting instead of allocating one. Small frames are the common ones, and an
// encounter runs many of them at once (one per enemy and body part).
void WarmFramePool() {
  if (!kPoolFrames || t_framePoolGone) return;
  for (std::size_t c = 1; c <= kFrameSizes; ++c) {
    const uint32_t want = c <= 4 ? 48 : c <= 8 ? 24 : 4;
    void*& head = t_framePool.free[c - 1];
    for (uint32_t& n = t_framePool.count[c - 1]; n < want; ++n) {
      void* frame = ::operator new(c* kFrameStep);
      *static_cast<void**>(frame) = head;
      head = frame;
    }
  }
}

}  // namespace

void* Routine::promise_type::operator new(std::size_t size) {
  const std::size_t c = FrameClass(size);
  if (!kPoolFrames || c == 0 || c > kFrameSizes || t_framePoolGone) return ::operator new(size);
  void*& head = t_framePool.free[c - 1];
  if (head) {
    void* frame = head;
    head = *static_cast<void**>(frame);
    return frame;
  }
  // Counted when made: the pool keeps every frame it ever made, in use or free.
  ++t_framePool.count[c - 1];
  return ::operator new(c* kFrameStep);
}

void Routine::promise_type::operator delete(void* frame, std::size_t size) noexcept {
  const std::size_t c = FrameClass(size);
  if (!kPoolFrames || c == 0 || c > kFrameSizes || t_framePoolGone) {
    ::operator delete(frame);
    return;
  }
  void*& head = t_framePool.free[c - 1];
  *static_cast<void**>(frame) = head;
  head = frame;
}

void WaitFor::await_suspend(Routine::Handle h) const {
  RS_ASSERT(h.promise().scheduler, "a routine must be started through StartRoutine");
  h.promise().scheduler->Wait(h.promise().slot, kind, seconds);
}

Scheduler::Scheduler() {
  WarmFramePool();
  // Room for a busy level's routines from the start, so that the first encounter to run many at once does
  // not grow these lists in the middle of play.
  constexpr std::size_t kRoom = 256;
  slots_.reserve(kRoom);
  free_.reserve(kRoom);
  due_.reserve(kRoom);
  keep_.reserve(kRoom);
  nextFrame_.reserve(kRoom);
  endOfFrame_.reserve(kRoom);
  endOfFrameRun_.reserve(kRoom);
  gameWaits_.reserve(kRoom);
  realWaits_.reserve(kRoom);
}

Scheduler::~Scheduler() {
  for (Slot& s : slots_) {
    if (s.handle) s.handle.destroy();
  }
}

RoutineHandle Scheduler::Start(Component* owner, Routine routine) {
  Routine::Handle h = routine.Release();
  if (!h) return {};
  uint32_t slot;
  if (!free_.empty()) {
    slot = free_.back();
    free_.pop_back();
  } else {
    slot = static_cast<uint32_t>(slots_.size());
    slots_.emplace_back();
  }
  Slot& s = slots_[slot];
  s.handle = h;
  s.owner = owner;
  s.seq = nextSeq_++;
  s.wait = WaitKind::None;
  s.running = false;
  s.stopRequested = false;
  h.promise().scheduler = this;
  h.promise().slot = slot;
  ++live_;
  s.olderOfOwner = UINT32_MAX;
  s.newerOfOwner = UINT32_MAX;
  if (owner) {
    s.olderOfOwner = owner->newestRoutine_;
    if (s.olderOfOwner != UINT32_MAX) slots_[s.olderOfOwner].newerOfOwner = slot;
    owner->newestRoutine_ = slot;
  }
  const RoutineHandle handle{slot, s.generation};
  Resume(slot);
  return handle;
}

void Scheduler::Stop(RoutineHandle handle) {
  if (!IsRunning(handle)) return;
  Slot& s = slots_[handle.slot];
  if (s.running) {
    s.stopRequested = true;  // it is on the call stack: drop it when it next suspends
  } else {
    Free(handle.slot);
  }
}

void Scheduler::StopAll(Component* owner) {
  // Newest first. Ending a routine runs its frame's destructors, which may end others of the owner: when
  // the next one has gone meanwhile, the walk starts again from the newest.
  uint32_t slot = owner->newestRoutine_;
  while (slot != UINT32_MAX) {
    const uint32_t older = slots_[slot].olderOfOwner;
    if (slots_[slot].running) {
      slots_[slot].stopRequested = true;  // it is on the call stack: dropped when it next suspends
      slot = older;
      continue;
    }
    Free(slot);
    if (older != UINT32_MAX && slots_[older].handle && slots_[older].owner == owner) {
      slot = older;
      continue;
    }
    slot = owner->newestRoutine_;
    while (slot != UINT32_MAX && slots_[slot].running) slot = slots_[slot].olderOfOwner;
  }
}

bool Scheduler::IsRunning(RoutineHandle handle) const {
  return handle.IsSet() && handle.slot < slots_.size() &&
         slots_[handle.slot].generation == handle.generation && slots_[handle.slot].handle &&
         !slots_[handle.slot].stopRequested;
}

void Scheduler::Wait(uint32_t slot, WaitKind kind, double seconds) {
  Slot& s = slots_[slot];
  s.waitFrame = frame_;
  const Due entry{s.seq, slot, s.generation};
  if ((kind == WaitKind::GameSeconds || kind == WaitKind::RealSeconds) && seconds <= kWaitTolerance) {
    kind = WaitKind::NextFrame;
  }
  s.wait = kind;
  auto byDeadline = [](const Timed& a, const Timed& b) {
    return a.deadline != b.deadline ? a.deadline > b.deadline : a.seq > b.seq;
  };
  switch (kind) {
    case WaitKind::NextFrame:
      nextFrame_.push_back(entry);
      break;
    case WaitKind::GameSeconds:
      gameWaits_.push_back({gameTime_ + seconds - kWaitTolerance, s.seq, slot, s.generation});
      std::push_heap(gameWaits_.begin(), gameWaits_.end(), byDeadline);
      break;
    case WaitKind::RealSeconds:
      realWaits_.push_back({realTime_ + seconds - kWaitTolerance, s.seq, slot, s.generation});
      std::push_heap(realWaits_.begin(), realWaits_.end(), byDeadline);
      break;
    case WaitKind::EndOfFrame:
      endOfFrame_.push_back(entry);
      break;
    case WaitKind::None:
      break;
  }
}

bool Scheduler::Waiting(uint32_t slot, uint32_t generation, WaitKind kind) const {
  const Slot& s = slots_[slot];
  return s.generation == generation && s.handle && !s.running && !s.stopRequested && s.wait == kind;
}

void Scheduler::PopDue(std::vector<Timed>& heap, double now, WaitKind kind) {
  auto byDeadline = [](const Timed& a, const Timed& b) {
    return a.deadline != b.deadline ? a.deadline > b.deadline : a.seq > b.seq;
  };
  while (!heap.empty() && heap.front().deadline <= now) {
    std::pop_heap(heap.begin(), heap.end(), byDeadline);
    const Timed t = heap.back();
    heap.pop_back();
    if (Waiting(t.slot, t.generation, kind)) due_.push_back({t.seq, t.slot, t.generation});
  }
}

void Scheduler::ResumeFrameWaits(uint64_t frame, double gameTime, double realTime) {
  SetNow(frame, gameTime, realTime);
  due_.clear();
  keep_.clear();
  for (const Due& d : nextFrame_) {
    if (!Waiting(d.slot, d.generation, WaitKind::NextFrame)) continue;
    if (slots_[d.slot].waitFrame < frame) {
      due_.push_back(d);
    } else {
      keep_.push_back(d);
    }
  }
  std::swap(nextFrame_, keep_);
  PopDue(gameWaits_, gameTime, WaitKind::GameSeconds);
  PopDue(realWaits_, realTime, WaitKind::RealSeconds);
  std::sort(due_.begin(), due_.end(), [](const Due& a, const Due& b) { return a.seq < b.seq; });
  for (const Due& d : due_) {
    const Slot& s = slots_[d.slot];
    if (s.generation == d.generation && s.handle && !s.running && !s.stopRequested &&
        s.wait != WaitKind::None && s.wait != WaitKind::EndOfFrame) {
      Resume(d.slot);
    }
  }
}

void Scheduler::ResumeEndOfFrame() {
  endOfFrameRun_.clear();
  std::swap(endOfFrame_, endOfFrameRun_);
  std::sort(endOfFrameRun_.begin(), endOfFrameRun_.end(),
            [](const Due& a, const Due& b) { return a.seq < b.seq; });
  for (const Due& d : endOfFrameRun_) {
    if (Waiting(d.slot, d.generation, WaitKind::EndOfFrame)) Resume(d.slot);
  }
}

void Scheduler::Resume(uint32_t slot) {
  Routine::Handle h = slots_[slot].handle;
  slots_[slot].running = true;
  slots_[slot].wait = WaitKind::None;
  h.resume();
  // The routine may have started others, so the slot storage may have moved.
  Slot& s = slots_[slot];
  s.running = false;
  if (h.done() || s.stopRequested) Free(slot);
}

void Scheduler::Free(uint32_t slot) {
  Slot& s = slots_[slot];
  if (!s.handle) return;
  Routine::Handle h = s.handle;
  s.handle = {};
  Unlink(s);
  s.owner = nullptr;
  s.wait = WaitKind::None;
  s.stopRequested = false;
  ++s.generation;
  free_.push_back(slot);
  --live_;
  h.destroy();
}

void Scheduler::Unlink(Slot& s) {
  if (!s.owner) return;
  if (s.newerOfOwner != UINT32_MAX) {
    slots_[s.newerOfOwner].olderOfOwner = s.olderOfOwner;
  } else {
    s.owner->newestRoutine_ = s.olderOfOwner;
  }
  if (s.olderOfOwner != UINT32_MAX) slots_[s.olderOfOwner].newerOfOwner = s.newerOfOwner;
  s.olderOfOwner = UINT32_MAX;
  s.newerOfOwner = UINT32_MAX;
}

}  // namespace engine
