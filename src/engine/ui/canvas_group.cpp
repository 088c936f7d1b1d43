// Canvas group fields, their animation and the effective values up an object's chain.
// The canvas walk folds the same values top-down; what they change is the input's and the renderer's.
#include "engine/ui/canvas_group.h"

#include <vector>

#include "engine/core/game_object.h"
#include "engine/math/math.h"

namespace engine {

namespace {

// Calls `f` with every enabled group on `object` and its ancestors, nearest first.
template <class F>
void ForEachGroupAbove(const GameObject& object, F f) {
  for (const Transform* t = &object.transform(); t; t = t->Parent()) {
    t->gameObject().ForEach<CanvasGroup>([&](const CanvasGroup* g) {
      if (g->Enabled()) f(*g);
    });
  }
}

}  // namespace

void CanvasGroup::Declare(TypeBuilder<CanvasGroup>& t) {
  t.RS_FIELD(alpha)
      .Range(0, 1)
      .RS_FIELD(interactable)
      .RS_FIELD(blocksRaycasts)
      .RS_OP(SetAlpha)
      .RS_OP(SetInteractable)
      .RS_OP(SetBlocksRaycasts);
}

void CanvasGroup::SetAlpha(float value) { alpha = Clamp01(value); }

bool CanvasGroup::SetAnimatedFloat(std::string_view property, float value) {
  if (property != "alpha") return false;
  SetAlpha(value);
  return true;
}

bool CanvasGroup::GetAnimatedFloat(std::string_view property, float& value) const {
  if (property != "alpha") return false;
  value = alpha;
  return true;
}

float CanvasGroup::EffectiveAlpha(const GameObject& object) {
  float a = 1;
  ForEachGroupAbove(object, [&a](const CanvasGroup& g) { a *= Clamp01(g.alpha); });
  return a;
}

bool CanvasGroup::EffectiveInteractable(const GameObject& object) {
  bool on = true;
  ForEachGroupAbove(object, [&on](const CanvasGroup& g) { on = on && g.interactable; });
  return on;
}

bool CanvasGroup::EffectiveBlocksRaycasts(const GameObject& object) {
  bool on = true;
  ForEachGroupAbove(object, [&on](const CanvasGroup& g) { on = on && g.blocksRaycasts; });
  return on;
}

}  // namespace engine
