// Registration of every game component type with the field registry.
// Each subsystem declares its own fields; this is the one list of what exists.
#pragma once

namespace engine {
class Registry;
}

namespace railshot {

/// Registers every component class of the game (safe to call more than once).
void RegisterGameComponents(engine::Registry& registry);

}  // namespace railshot
