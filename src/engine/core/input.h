// Pointer input: presses, moves and releases in screen pixels (origin bottom-left), delivered in frame
// the frame's input delivery. The window or an input script queues them; the user interface decides who
// receives a press.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/math/math.h"

namespace engine {

enum class PointerPhase : uint8_t { Down, Move, Up };

/// One pointer event; `id` names the finger (0 for the mouse and the first finger).
struct PointerEvent {
  PointerPhase phase;
  Vec2 position;
  int id = 0;
};

/// Receives the presses and releases of the frame's input delivery (the user-interface canvas, once it
/// exists).
class PointerHandler {
 public:
  virtual ~PointerHandler() = default;
  virtual void OnPointer(const PointerEvent& e) = 0;
};

/// The pointer state that game code reads, and the queue of events for the next input delivery.
class Input {
 public:
  /// Queues an event for the next delivery.
  void Queue(const PointerEvent& e) { queued_.push_back(e); }
  /// Room for a busy frame's pointer events from the start, so that a tap in play allocates nothing.
  Input() {
    queued_.reserve(64);
    delivering_.reserve(64);
  }
  /// At input delivery: updates the pointer state and hands each event to the handler, in order.
  void Deliver(PointerHandler* handler);

  /// Current position of the first finger or the mouse.
  Vec2 PointerPosition() const { return position_; }
  /// True while the first finger or the mouse button is down.
  bool PointerHeld() const { return held_; }
  /// True in the frame in which the first pointer went down / up.
  bool PointerDownThisFrame() const { return downThisFrame_; }
  bool PointerUpThisFrame() const { return upThisFrame_; }

 private:
  std::vector<PointerEvent> queued_;
  std::vector<PointerEvent> delivering_;
  Vec2 position_{0, 0};
  bool held_ = false;
  bool downThisFrame_ = false;
  bool upThisFrame_ = false;
};

}  // namespace engine
