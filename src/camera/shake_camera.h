// The short roll of the camera that every player shot gives, on real time.
// Who shoots is the weapon's business; which transform carries the camera is the scene's.
#pragma once

#include "engine/core/component.h"
#include "engine/core/curve.h"
#include "engine/core/transform.h"
#include "engine/scene/declare.h"

namespace railshot {

/// Rolls an editor-chosen transform back and forth for each shot; a singleton.
class ShakeCamera : public engine::Component {
 public:
  static void Declare(engine::TypeBuilder<ShakeCamera>& t);

  /// The level's shaker, or null.
  static ShakeCamera* Instance() { return instance_.Get(); }

  /// When created: becomes the instance.
  void Awake() override;
  /// Starts a shake for one shot; a shake already running goes on beside it.
  void ShootShake();
  /// True while a shake runs.
  bool Shaking() const { return _shootShaking; }

 private:
  engine::Routine ShootShakeAnim();

  static inline engine::Ref<ShakeCamera> instance_;

  // Scene data.
  engine::Ref<engine::Transform> _shakeObject;  // rests at the identity
  engine::Curve _shootShakeCurve;               // roll over progress 0..1, in units of 1.5°

  // Run-time state.
  bool _shootShaking = false;
};

}  // namespace railshot
