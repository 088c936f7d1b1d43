// The spin applies each frame's turn to the current rotation. Reading Euler angles back and adding to them
// would flip the angles at 90 degrees about x and send the spin back the way it came.
#include "destruction/rotation_behaviour.h"

#include "engine/core/transform.h"
#include "engine/scene/registry.h"

namespace railshot {

void RotationBehaviour::Declare(engine::TypeBuilder<RotationBehaviour>& t) { t.RS_FIELD(speed); }

void RotationBehaviour::Update(const engine::Frame& f) {
  if (f.dt == 0) return;  // frozen time: not even a rounding of the rotation
  transform().SetLocalRotation(glm::normalize(transform().LocalRotation() * engine::Euler(speed * f.dt)));
}

}  // namespace railshot
