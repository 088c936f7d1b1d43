// Registration of the sound component types with the field registry.
// What each does is its own; the engine's list of subsystems calls this once at start-up.
#pragma once

namespace engine {

class Registry;

/// Registers AudioSource.
void RegisterAudioComponents(Registry& registry);

}  // namespace engine
