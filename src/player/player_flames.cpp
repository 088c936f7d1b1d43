// The hand and foot flames and the trails of the character.
#include "player/player_flames.h"

#include "engine/particles/particle_system.h"
#include "engine/render/trail_renderer.h"
#include "engine/scene/registry.h"

namespace railshot {

void PlayerFlames::Declare(engine::TypeBuilder<PlayerFlames>& t) {
  t.RS_FIELD(_handLeft)
      .RS_FIELD(_handRight)
      .RS_FIELD(_feet)
      .RS_FIELD(_trails)
      .RS_RUNTIME(_idleSpeedMultiplier)
      .RS_RUNTIME(_idleLifetimeMultiplier)
      .RS_RUNTIME(_currentMultiplier)
      .RS_OP(FootsSetActive);
}

void PlayerFlames::HandsSetActive(bool) {}

void PlayerFlames::FootsSetActive(bool) {}

void PlayerFlames::DisableAll() {}

void PlayerFlames::SetTrailsActive(bool active) {
  for (const auto& trail : _trails)
    if (trail) trail->emitting = active;
}

}  // namespace railshot
