// A button: its bound click operations, the click event, and the pressed look for the renderer.
// Which press and release make a click is decided by the pointer input (ui_input.h).
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/scene/binding.h"
#include "engine/scene/registry.h"

namespace engine {

/// Fires on a press and a release over it; its images and labels give it an area to press.
class Button : public Component {
 public:
  static void Declare(TypeBuilder<Button>& t);

  /// When disabled: drops the pressed look.
  void OnDisable() override { pressed_ = false; }

  /// Calls every onClick binding in order, then raises OnClick; interactable or not (presses check first).
  void Click();
  /// True when its own flag and every canvas group above allow it, and it is active and enabled.
  bool IsInteractable() const;
  /// True while a pointer that went down on it is held over it.
  bool Pressed() const { return pressed_; }
  /// The pointer input shows or clears the pressed look.
  void SetPressed(bool pressed) { pressed_ = pressed; }
  /// Sets the own interactable flag.
  void SetInteractable(bool value) { interactable = value; }

  /// Raised after the bindings on every click.
  Event<> OnClick;

  // Scene data.
  bool interactable = true;
  std::vector<Binding> onClick;

 private:
  bool pressed_ = false;
};

/// Calls each binding in order; a failing one is reported on stderr with `who` and the others still run.
void InvokeBindings(const std::vector<Binding>& bindings, const Component& who);

/// True when a graphic on `object` or below (inactive ones included) can take presses; buttons and
/// dropdowns without one could never be pressed.
bool HasPressableGraphic(const GameObject& object);

}  // namespace engine
