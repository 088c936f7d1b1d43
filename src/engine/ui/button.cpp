// Button fields, the click, and the checks that every button can be pressed.
// Hit tests and the press-release rule live in the pointer input.
#include "engine/ui/button.h"

#include <fmt/core.h>

#include <cstdio>

#include "engine/core/game_object.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

namespace engine {

// Runs the bindings in list order. One that returns a non-empty error gets a line on standard
// error naming the component's type and path, and the loop carries on, so a failing binding does
// not stop those after it.
void InvokeBindings(const std::vector<Binding>& bindings, const Component& who) {
  for (const Binding& b : bindings) {
    const std::string error = b.Invoke();
    if (!error.empty()) {
      // Type() may be null; the message then says "component".
      const std::string type = who.Type() ? who.Type()->Name() : "component";
      fmt::print(stderr, "railshot: {} on {}: {}\n", type, who.gameObject().transform().Path(), error);
    }
  }
}

// One graphic with raycastTarget set is enough; texts are searched only when no image qualifies.
bool HasPressableGraphic(const GameObject& object) {
  std::vector<Image*> images;
  object.GetComponentsInChildren(images, true);
  for (const Image* i : images) {
    if (i->raycastTarget) return true;
  }
  std::vector<Text*> texts;
  object.GetComponentsInChildren(texts, true);
  for (const Text* t : texts) {
    if (t->raycastTarget) return true;
  }
  return false;
}

void Button::Declare(TypeBuilder<Button>& t) {
  t.RS_FIELD(interactable)
      .RS_FIELD(onClick)
      .Computed("pressed", "bool", [](const Button& b) { return b.Pressed(); })
      .RS_OP(Click)
      .RS_OP(SetInteractable)
      .Check([](const Button& b, Validation& v) {
        if (!HasPressableGraphic(b.gameObject())) {
          v.Error(b, "onClick",
                  "the button has no UI.Image (or UI.Text) with raycastTarget on its object or below, so "
                  "nothing can press it");
        }
      });
}

// Bindings run before OnClick is raised, so its listeners see their effects. IsInteractable is not
// consulted here.
void Button::Click() {
  InvokeBindings(onClick, *this);
  OnClick.Raise();
}

// All three must hold: with interactable true on an active button, a canvas group that disallows
// interaction still gives false.
bool Button::IsInteractable() const {
  return interactable && IsActiveAndEnabled() && CanvasGroup::EffectiveInteractable(gameObject());
}

}  // namespace engine
