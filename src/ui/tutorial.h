// The tutorial of the first two levels: encounters freeze time, a tap target over each encounter's marked
// target fires a forced shot, and the tutorial ends at its set point. The freeze itself is the time
// control's.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/subscriptions.h"
#include "engine/math/math.h"
#include "engine/scene/declare.h"

namespace engine {
class GameObject;
class Transform;
}  // namespace engine

namespace railshot {
class TutorialShootPoint;
namespace Actions {
class Action;
}

/// The running tutorial of a tutorial level; a singleton.
class Tutorial : public engine::Component {
 public:
  static void Declare(engine::TypeBuilder<Tutorial>& t);

  /// The tutorial that started last, while its scene lives; null otherwise.
  static Tutorial* Instance() { return _instance.Get(); }
  /// True while a tutorial runs: encounters freeze time and shots hold the speed-up for 0.5 s. Never true
  /// without the live tutorial that set it, so a stale flag cannot freeze a later level.
  static bool Active() { return _active && _instance; }

  /// Before the first frame: reads the saved level; from the third level on removes itself, otherwise
  /// starts: shows its overlay and listens to the encounters.
  void Start() override;
  /// After animation, while the shoot point is up: keeps it over its target as the camera turns, hidden
  /// while the target is behind the camera.
  void LateUpdate(const engine::Frame& f) override;
  /// When its scene goes: stops listening and clears the flag.
  void OnDestroy() override;
  /// The tap on the shoot point: the shoot point is down; on the first level, the tap on the second
  /// encounter's point ends the tutorial.
  void OnShootClick();

  /// Encounters ended since the tutorial started: the index of the current target.
  int CurrentActionTarget() const { return _curActionTarget; }
  /// The saved level the tutorial started with.
  int Level() const { return _level; }
  /// The shoot point while it is up and on the screen, to be tapped; null otherwise.
  const TutorialShootPoint* ShownShootPoint() const;
  /// One world point per encounter of the level, in the order the encounters come.
  const std::vector<engine::Ref<engine::Transform>>& ActionTargets() const { return _actionTargets; }

 private:
  void OnStartAction(Actions::Action* action);
  void OnEndAction(Actions::Action* action);
  engine::Routine ShowShootPanelDelay();
  void Disable();
  void HideShootPanel();
  // Places the shoot point over its target and shows it; hides it while the target is behind the camera.
  // Returns the target's screen point, if it is in front.
  bool PlaceShootPanel(engine::Vec2& screen);

  static inline engine::Ref<Tutorial> _instance;
  static inline bool _active = false;

  engine::Ref<engine::GameObject> _tutorialPanel;
  engine::Ref<engine::Transform> _shootPanel;
  std::vector<engine::Ref<engine::Transform>> _actionTargets;
  int _curActionTarget = 0;
  int _level = 0;
  bool _shootShown = false;  // the current encounter's shoot point is up, not yet tapped or ended
  engine::Subscriptions actions_;
  engine::RoutineHandle showing_;
};

}  // namespace railshot
