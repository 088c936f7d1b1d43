// The billboard's turn towards the rig's root position, not the engine camera inside the rig, so the
// bob and the shake do not wobble it.
#include "camera/look_at_camera.h"

#include "camera/player_cam.h"
#include "engine/core/transform.h"
#include "engine/scene/registry.h"

namespace railshot {

void LookAtCamera::Declare(engine::TypeBuilder<LookAtCamera>& t) {
  t.NeedsInScene<PlayerCam>("it turns towards the camera rig every frame");
}

void LookAtCamera::Update(const engine::Frame&) { transform().LookAt(PlayerCam::Instance()->Position()); }

}  // namespace railshot
