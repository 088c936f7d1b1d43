// An enemy of an encounter: joins its encounter at the level start, takes part when it starts and stands
// down after it ends. Its health, aim, weapon, bullets and death arrive with the enemy itself.
#pragma once

#include "engine/core/component.h"
#include "engine/scene/declare.h"

namespace railshot {

namespace Actions {
class Action;
}

/// One enemy placed in a level; so far only its part in the encounter's sequence.
class Enemy : public engine::Component {
 public:
  static void Declare(engine::TypeBuilder<Enemy>& t);

  /// Called by its encounter before the first frame: remembers the encounter.
  void Init(Actions::Action* action);
  /// Called when its encounter starts: the enemy is in the fight.
  void StartAction();
  /// Called when its encounter ends: stands down 1.5 s of real time later.
  void EndAction();
  /// The encounter that initialised this enemy.
  Actions::Action* Action() const { return _action.Get(); }

 private:
  engine::Routine EndActionDelay();

  engine::Ref<Actions::Action> _action;
  bool _inAction = false;  // in the fight: from its encounter's start until it stands down
};

}  // namespace railshot
