// The character's path mover: on top of the plain mover it starts the encounter on each point it reaches,
// fires the point's trigger, announces the next encounter when it comes within reach, and reports the finish.
#pragma once

#include "path/path_mover.h"

namespace railshot {

class Player;
namespace Actions {
class Action;
}

/// The mover that turns the path into the level's script.
class PlayerPathMover : public PathMover {
 public:
  static void Declare(engine::TypeBuilder<PlayerPathMover>& t);

  /// Called by the character when it is created: subscribes to this mover's own events.
  void Init(Player* player);
  /// The path's direction at the travelled distance + addDistance (zero at the very end).
  engine::Vec3 DirectionAtDistance(float addDistance) const;

 private:
  void PathMover_OnChangePointAction(PathPoint* point, PathPoint* nextPoint);
  void PathMover_OnEndPathAction();
  void PathMover_OnMoving();

  engine::Ref<Player> _player;
  engine::Ref<Actions::Action> _nextPointAction;
  float _preActionDistance = -1;
};

}  // namespace railshot
