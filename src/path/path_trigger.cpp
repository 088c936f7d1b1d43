// The trigger's field declarations; firing it is the character's job.
// What each camera setting means is the camera's.
#include "path/path_trigger.h"

namespace railshot {

void PathTrigger::Declare(engine::TypeBuilder<PathTrigger>& t) {
  t.Field("_triggerStart", &PathTrigger::_triggerStart)
      .Field("_changeSpeed", &PathTrigger::_changeSpeed)
      .Field("_newSpeed", &PathTrigger::_newSpeed)
      .Min(0)
      .Field("_cameraDirection", &PathTrigger::_cameraDirection)
      .Field("_cameraLookAxis", &PathTrigger::_cameraLookAxis)
      .Field("_cameraLookPoint", &PathTrigger::_cameraLookPoint);
}

}  // namespace railshot
