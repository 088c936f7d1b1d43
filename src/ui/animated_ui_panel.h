// A screen that opens and closes through its own animations, optionally after a real-time delay.
// The animations themselves (their clips and end events) are scene data.
#pragma once

#include "engine/core/component.h"
#include "engine/scene/declare.h"

namespace engine {
class Animator;
class CanvasGroup;
}  // namespace engine

namespace railshot {

/// The root of one screen: menu, in-game, win or lose.
class AnimatedUIPanel : public engine::Component {
 public:
  static void Declare(engine::TypeBuilder<AnimatedUIPanel>& t);

  /// When created: finds the animator and the canvas group on its own object.
  void Awake() override;
  /// Activates the screen; its animator starts from its default state, the opening animation.
  void Open();
  /// Opens the screen `delay` seconds of real time from now.
  void Open(float delay);
  /// Stops the screen's buttons at once and plays "Close".
  void Close();

 private:
  void OpenNow() { Open(); }
  /// End event of the opening animation: the buttons respond.
  void OnAnimationOpen();
  /// End event of the "Close" animation: the screen goes away.
  void OnAnimationClose();

  engine::Ref<engine::Animator> _animator;
  engine::Ref<engine::CanvasGroup> _canvasGroup;
};

}  // namespace railshot
