// Runs the encounters one at a time: starts each after its start delay, ends it on request, slows and
// restores time, sends the camera back, and announces both through static events.
#pragma once

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/scene/declare.h"

namespace railshot {
namespace Actions {

class Action;

/// The level's encounter controller; a singleton.
class ActionController : public engine::Component {
 public:
  static void Declare(engine::TypeBuilder<ActionController>& t);

  /// The level's controller, or null.
  static ActionController* Instance() { return instance_.Get(); }
  /// Raised when an encounter has started.
  static inline engine::Event<Action*> OnStartAction;
  /// Raised when an encounter has ended, with the action that ended.
  static inline engine::Event<Action*> OnEndAction;
  /// Raised for every enemy death.
  static inline engine::Event<> OnKillEnemy;
  /// Raised by Die.
  static inline engine::Event<> OnDie;

  /// When created: becomes the instance.
  void Awake() override;
  /// The encounter in progress, or null.
  Action* CurrentAction() const { return currentAction.Get(); }
  /// True while an encounter is current.
  bool Active() const { return static_cast<bool>(currentAction); }
  /// Starts `action` after its start delay (real time).
  void StartAction(Action* action);
  /// Ends the current encounter, half a second of real time later when `useDelay`; nothing without one.
  void EndAction(bool useDelay);
  /// Raises OnKillEnemy.
  void KillEnemy();
  /// Drops the current encounter, restores normal speed and raises OnDie.
  void Die();

 private:
  engine::Routine StartActionAnim(engine::Ref<Action> action);
  engine::Routine EndActionAnim(bool useDelay);

  static inline engine::Ref<ActionController> instance_;

  engine::Ref<Action> currentAction;
};

}  // namespace Actions
}  // namespace railshot
