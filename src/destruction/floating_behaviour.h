// A prop that bobs up and down on a sine wave of game time, in step with every other prop of its period.
// x and z are left to whatever else moves the prop; slow motion slows the bob with the world.
#pragma once

#include "engine/core/component.h"
#include "engine/math/math.h"
#include "engine/scene/declare.h"

namespace railshot {

/// Bobs its object's local y about where it started.
class FloatingBehaviour : public engine::Component {
 public:
  static void Declare(engine::TypeBuilder<FloatingBehaviour>& t);

  /// Before the first frame: remembers the local position the bob is centred on.
  void Start() override;
  /// Every frame: local y = the start's y + sin(game time ÷ period × tau) × yLength.
  void Update(const engine::Frame& f) override;

 private:
  static constexpr float tau = 6.2831854820251465f;

  engine::Vec3 startingPos{0, 0, 0};
  float period = 4;
  float yLength = 1;
};

}  // namespace railshot
