// Encounters, triggers, approaches and the finish, raised from the mover's own events.
#include "player/player_path_mover.h"

#include "encounters/action.h"
#include "encounters/action_controller.h"
#include "engine/core/world.h"
#include "path/path.h"
#include "path/path_point.h"
#include "path/path_trigger.h"
#include "player/player.h"

namespace railshot {

void PlayerPathMover::Declare(engine::TypeBuilder<PlayerPathMover>& t) {
  t.RS_RUNTIME(_player).RS_RUNTIME(_nextPointAction).RS_RUNTIME(_preActionDistance);
}

void PlayerPathMover::Init(Player* player) {
  _player = player;
  // The handlers use _player without a check, so it is set before they can be called.
  Subscribe<&PlayerPathMover::PathMover_OnChangePointAction>(*this, OnChangePointWithNextAction);
  Subscribe<&PlayerPathMover::PathMover_OnEndPathAction>(*this, OnEndPathAction);
  Subscribe<&PlayerPathMover::PathMover_OnMoving>(*this, OnMoving);
}

engine::Vec3 PlayerPathMover::DirectionAtDistance(float addDistance) const {
  // A negative addDistance looks back along the path, as PlayerInertia::RollTarget does.
  return path->GetDirection(Distance() + addDistance, 0);
}

void PlayerPathMover::PathMover_OnChangePointAction(PathPoint* point, PathPoint*) {
  if (auto* action = point->GetComponent<Actions::Action>())
    Actions::ActionController::Instance()->StartAction(action);
  // Only triggers with the Default start fire on arrival, and after the point's encounter has been
  // started.
  if (auto* trigger = point->GetComponent<PathTrigger>();
      trigger && trigger->TriggerStart() == PathTriggerStart::Default) {
    _player->OnPathTrigger(trigger);
  }
  // Looked up again at each point reached, which rearms the announcement in PathMover_OnMoving.
  _nextPointAction = path->GetClosestAction(Distance(), _preActionDistance);
}

void PlayerPathMover::PathMover_OnEndPathAction() { _player->PathFinish(); }

void PlayerPathMover::PathMover_OnMoving() {
  if (_nextPointAction && Distance() >= _preActionDistance) {
    Actions::Action* action = _nextPointAction.Get();
    // Cleared before the call so that each lookup is announced once: with a distance of 40, a move
    // to 39.5 does nothing, 40.2 announces, and later moves find no action.
    _nextPointAction = nullptr;
    _player->StartPreAction(action);
  }
}

}  // namespace railshot
