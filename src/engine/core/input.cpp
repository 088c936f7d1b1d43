// Delivery of the queued pointer events, once per frame before the per-frame hooks.
// Hit-testing a press against user-interface elements belongs to the handler.
#include "engine/core/input.h"

namespace engine {

void Input::Deliver(PointerHandler* handler) {
  downThisFrame_ = false;
  upThisFrame_ = false;
  delivering_.clear();
  std::swap(delivering_, queued_);
  for (const PointerEvent& e : delivering_) {
    if (e.id == 0) {
      position_ = e.position;
      if (e.phase == PointerPhase::Down) {
        held_ = true;
        downThisFrame_ = true;
      } else if (e.phase == PointerPhase::Up) {
        held_ = false;
        upThisFrame_ = true;
      }
    }
    if (handler) handler->OnPointer(e);
  }
}

}  // namespace engine
