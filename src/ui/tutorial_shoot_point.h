// The tap target of the tutorial, an element of the in-game screen laid over the shooting area: a press on it
// fires one forced shot at its own screen position and puts it away. Where it stands is the tutorial's.
#pragma once

#include "engine/core/component.h"
#include "engine/math/math.h"
#include "engine/scene/declare.h"
#include "engine/ui/ui_input.h"

namespace railshot {

/// Receives the press on the shoot point.
class TutorialShootPoint : public engine::Component, public engine::UiPointerReceiver {
 public:
  static void Declare(engine::TypeBuilder<TutorialShootPoint>& t);

  /// A pointer went down on the shoot point: tells the tutorial, fires at the point, hides it.
  void OnPointerDown(const engine::PointerEvent& e) override;
  /// Where the shoot point stands on the screen: its rectangle's pivot, in pixels.
  engine::Vec2 ScreenPosition() const;
};

}  // namespace railshot
