// A billboard: turns its scene object to face the camera rig every frame.
// Where the rig is comes from the rig; what the billboard shows is the scene's.
#pragma once

#include "engine/core/component.h"
#include "engine/scene/declare.h"

namespace railshot {

/// Faces the camera rig's position; no fields.
class LookAtCamera : public engine::Component {
 public:
  static void Declare(engine::TypeBuilder<LookAtCamera>& t);

  /// Every frame: turns the forward axis towards the rig, world up as the up hint.
  void Update(const engine::Frame& f) override;
};

}  // namespace railshot
