// Removes its scene object a set time of game time after the object starts (a one-shot effect, a marker).
// The removal itself is the world's: it waits with slow motion and stands still while time is frozen.
#pragma once

#include "engine/core/component.h"
#include "engine/scene/declare.h"

namespace railshot {

/// Schedules its object's removal.
class DestroySceneObject : public engine::Component {
 public:
  static void Declare(engine::TypeBuilder<DestroySceneObject>& t);

  /// Before the first frame: the object goes `afterTime` seconds of game time later (0 or less: at the end
  /// of this frame).
  void Start() override;

 private:
  float afterTime = 0;
};

}  // namespace railshot
