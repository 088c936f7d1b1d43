// The shooting input: a user-interface element over the play area. A press fires at once (past the
// cooldown); a held finger keeps firing as fast as the weapon allows.
#pragma once

#include "engine/core/component.h"
#include "engine/scene/declare.h"
#include "engine/ui/ui_input.h"

namespace railshot {

/// Turns presses and holds on its element into shots.
class Joystick : public engine::Component, public engine::UiPointerReceiver {
 public:
  static void Declare(engine::TypeBuilder<Joystick>& t);

  /// A pointer went down on the element: a forced shot, then held.
  void OnPointerDown(const engine::PointerEvent& e) override;
  /// The pointer went up.
  void OnPointerUp(const engine::PointerEvent& e) override;
  /// Every frame while held: a shot at the current pointer position, subject to the cooldown.
  void Update(const engine::Frame& f) override;

 private:
  bool _active = false;
};

}  // namespace railshot
