// Registration of the engine's own component types (user interface, animation) with the field registry.
// The game registers its types separately; both run at start-up.
#pragma once

namespace engine {

class Registry;

/// Registers every engine component type (safe to call more than once).
void RegisterEngineComponents(Registry& registry);

}  // namespace engine
