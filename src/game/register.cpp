// The one list of the game's component types, registered in dependency order (bases first).
// Each class declares its own fields in its Declare function.
#include "game/register.h"

#include "engine/scene/registry.h"

namespace railshot {

void RegisterGameComponents(engine::Registry& registry) {
  (void)registry;
}

}  // namespace railshot
