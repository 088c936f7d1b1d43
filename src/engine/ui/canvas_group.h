// A canvas group: alpha, interactable and blocks-pointer flags that act on its object's whole subtree.
// The canvas walk and the buttons read them; fades and panels write them.
#pragma once

#include <string_view>

#include "engine/anim/animatable.h"
#include "engine/core/component.h"
#include "engine/scene/registry.h"

namespace engine {

class GameObject;

/// Fades, gates and hides from the pointer everything at and below its object.
class CanvasGroup : public Component, public Animatable {
 public:
  static void Declare(TypeBuilder<CanvasGroup>& t);

  /// Sets the alpha, clamped to [0, 1].
  void SetAlpha(float value);
  /// Lets the buttons and dropdowns below respond, or not.
  void SetInteractable(bool value) { interactable = value; }
  /// Lets the subtree take pointer events, or makes presses pass through it.
  void SetBlocksRaycasts(bool value) { blocksRaycasts = value; }

  /// Writes "alpha".
  bool SetAnimatedFloat(std::string_view property, float value) override;
  /// Reads "alpha".
  bool GetAnimatedFloat(std::string_view property, float& value) const override;

  /// The product of the alphas of every enabled group on `object` and its ancestors.
  static float EffectiveAlpha(const GameObject& object);
  /// False when an enabled group on `object` or an ancestor is not interactable.
  static bool EffectiveInteractable(const GameObject& object);
  /// False when an enabled group on `object` or an ancestor does not block pointer events.
  static bool EffectiveBlocksRaycasts(const GameObject& object);

  // Scene data.
  float alpha = 1;
  bool interactable = true;
  bool blocksRaycasts = true;
};

}  // namespace engine
