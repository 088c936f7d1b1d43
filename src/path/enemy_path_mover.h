// A path mover for an enemy that runs along its own path during its encounter.
// When to start it and what to do at the end are the enemy's decisions; these flags tell it.
#pragma once

#include "engine/scene/registry.h"
#include "path/path_mover.h"

namespace railshot {

/// A path mover with the two switches that its enemy reads.
class EnemyPathMover : public PathMover {
 public:
  static void Declare(engine::TypeBuilder<EnemyPathMover>& t);

  /// True when the enemy starts this mover as its encounter starts.
  bool MoveOnStartAction() const { return moveOnStartAction; }
  /// True when the enemy turns towards the player once the end is reached.
  bool LookAtPlayerOnEndPath() const { return lookAtPlayerOnEndPath; }

  // Scene data.
  bool moveOnStartAction = false;
  bool lookAtPlayerOnEndPath = false;
};

}  // namespace railshot
