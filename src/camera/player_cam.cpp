// The rig's requests, recorded; moving the camera between its views is the rig's next step.
#include "camera/player_cam.h"

#include "encounters/action.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/scene/registry.h"
#include "path/path_trigger.h"

namespace railshot {

void PlayerCam::Declare(engine::TypeBuilder<PlayerCam>& t) {
  t.Runtime("_lookAction", &PlayerCam::_lookAction)
      .Runtime("_lastTrigger", &PlayerCam::_lastTrigger)
      .Runtime("_following", &PlayerCam::_following)
      .Op("Follow", &PlayerCam::Follow);
}

void PlayerCam::Awake() {
  instance_ = this;
  camera_ = GetComponentInChildren<engine::Camera>();
}

void PlayerCam::LookAt(Actions::Action* action) {
  _lookAction = action;
  _following = false;
}

void PlayerCam::Follow(float) {
  _lookAction = nullptr;
  _following = true;
}

void PlayerCam::ChangeDirection(PathTrigger* trigger) { _lastTrigger = trigger; }

}  // namespace railshot
