// The hand and foot flames and the trails of the character.
#include "player/player_flames.h"

#include "engine/scene/registry.h"

namespace railshot {

void PlayerFlames::Declare(engine::TypeBuilder<PlayerFlames>& t) {
  t.RS_RUNTIME(_trailsActive).RS_RUNTIME(_flamesActive);
}

}  // namespace railshot
