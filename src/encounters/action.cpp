// The encounter's field declarations; how an encounter runs arrives with the action controller.
// Which encounter lies ahead on the run is answered by the path.
#include "encounters/action.h"

#include "path/path_point.h"

namespace railshot::Actions {

void Action::Declare(engine::TypeBuilder<Action>& t) {
  t.Field("_drawGizmos", &Action::_drawGizmos)
      .Field("enemies", &Action::enemies)
      .Field("time", &Action::time)
      .Field("_damageShotCooldown", &Action::_damageShotCooldown)
      .Field("camTarget", &Action::camTarget)
      .Field("_lookDuration", &Action::_lookDuration)
      .Field("_preActionDistance", &Action::_preActionDistance)
      .Field("_FOV", &Action::_fov)
      .Field("_cameraPosition", &Action::_cameraPosition)
      .Field("_cameraAngleZ", &Action::_cameraAngleZ)
      .Field("startDelay", &Action::startDelay)
      .Field("_bodyAngleZ", &Action::_bodyAngleZ)
      .Field("_startAnimation", &Action::_startAnimation)
      .Field("_endAnimation", &Action::_endAnimation)
      .Field("_outLookDuration", &Action::_outLookDuration)
      .Runtime("active", &Action::active)
      .Runtime("actionTime", &Action::actionTime)
      .Runtime("_curDamageShotCooldown", &Action::_curDamageShotCooldown)
      .Runtime("_aliveEnemies", &Action::_aliveEnemies)
      .Runtime("_pathPoint", &Action::_pathPoint);
}

}  // namespace railshot::Actions
