// The trigger's field declarations; firing it is the character's job.
// What each camera setting means is the camera's.
#include "path/path_trigger.h"

namespace railshot {

void PathTrigger::Declare(engine::TypeBuilder<PathTrigger>& t) {
  t.RS_FIELD(_triggerStart)
      .RS_FIELD(_changeSpeed)
      .RS_FIELD(_newSpeed)
      .Min(0)
      .RS_FIELD(_cameraDirection)
      .RS_FIELD(_cameraLookAxis)
      .RS_FIELD(_cameraLookPoint);
}

}  // namespace railshot
