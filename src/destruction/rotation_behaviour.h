// A prop that spins at a constant rate of game time (a fan, a sign on a pole); slow motion slows it too.
// Other code may turn the prop as well: the spin is added to whatever rotation the prop has.
#pragma once

#include "engine/core/component.h"
#include "engine/math/math.h"
#include "engine/scene/declare.h"

namespace railshot {

/// Spins its object about its own axes.
class RotationBehaviour : public engine::Component {
 public:
  static void Declare(engine::TypeBuilder<RotationBehaviour>& t);

  /// Every frame: turns the local rotation by Euler(speed × scaled delta), about the object's own axes.
  void Update(const engine::Frame& f) override;

  /// Degrees per second of game time about x, y and z.
  engine::Vec3 speed{0, 0, 0};
};

}  // namespace railshot
