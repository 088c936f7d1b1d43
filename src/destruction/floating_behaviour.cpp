// The bob's phase comes from the world's game time, not the prop's own start, so props of one period move
// together and a prop may begin anywhere in its cycle.
#include "destruction/floating_behaviour.h"

#include <cmath>

#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/scene/registry.h"

namespace railshot {

void FloatingBehaviour::Declare(engine::TypeBuilder<FloatingBehaviour>& t) {
  t.RS_RUNTIME(startingPos).RS_FIELD(period).Positive().RS_FIELD(yLength);
}

void FloatingBehaviour::Start() { startingPos = transform().LocalPosition(); }

void FloatingBehaviour::Update(const engine::Frame&) {
  // The whole cycles are dropped in double precision first, so a long run keeps a smooth wave.
  const double cycles = world().time().GameTime() / period;
  const float phase = static_cast<float>(cycles - std::floor(cycles)) * tau;
  engine::Vec3 p = transform().LocalPosition();
  p.y = startingPos.y + std::sin(phase) * yLength;
  transform().SetLocalPosition(p);
}

}  // namespace railshot
