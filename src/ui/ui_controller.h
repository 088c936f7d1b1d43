// The screens of a level: menu, in-game (with the health bar), win and lose, and a full-screen fade cover.
// It forwards the buttons to the game flow; the screens' look and animations are scene data.
#pragma once

#include "engine/core/component.h"
#include "engine/scene/declare.h"

namespace engine {
class CanvasGroup;
class GameObject;
class Text;
}  // namespace engine

namespace railshot {

class AnimatedUIPanel;
class UIHealth;

/// Switches between the screens; the singleton of every level scene.
class UIController : public engine::Component {
 public:
  static void Declare(engine::TypeBuilder<UIController>& t);

  /// The level's controller, or null.
  static UIController* Instance() { return instance_.Get(); }

  /// When created: becomes the instance and writes "LEVEL n" on the menu screen.
  void Awake() override;
  /// The start button: closes the menu, shows the in-game screen, starts the game.
  void OnStart_BtnClick();
  /// Shows a health value on the bar.
  void UpdateHp(float value);
  /// The win screen's button: on to the next level.
  void OnWin_BtnClick();
  /// The lose screen's button: the same level again.
  void OnLose_BtnClick();
  /// Hides the in-game screen and opens the win screen with "COMPLETE\nLEVEL n".
  void ShowWinPanel();
  /// Hides the in-game screen and opens the lose screen 1 s of real time later.
  void ShowLosePanel();
  /// Fades the cover to black (blocking input) or back to clear, over 0.5 s.
  void Fading(bool active);
  /// From black to clear over 0.5 s.
  void FadeIn();
  /// From clear to black over 0.5 s, blocking input.
  void FadeOut();

 private:
  void FadeTo(float alpha);

  static inline engine::Ref<UIController> instance_;

  engine::Ref<AnimatedUIPanel> _menuPanel;
  engine::Ref<engine::Text> _levelText;
  engine::Ref<engine::GameObject> _gamePanel;
  engine::Ref<UIHealth> _hpWidget;
  engine::Ref<AnimatedUIPanel> _winPanel;
  engine::Ref<engine::Text> _winLevelText;
  engine::Ref<AnimatedUIPanel> _losePanel;
  engine::Ref<engine::CanvasGroup> _fading;
  engine::RoutineHandle fade_;
};

}  // namespace railshot
