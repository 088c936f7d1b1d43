// The hand and foot flames and the trails of the character.
#include "player/player_flames.h"

#include "engine/scene/registry.h"

namespace railshot {

void PlayerFlames::Declare(engine::TypeBuilder<PlayerFlames>& t) {
  t.Runtime("_trailsActive", &PlayerFlames::_trailsActive)
      .Runtime("_flamesActive", &PlayerFlames::_flamesActive);
}

}  // namespace railshot
