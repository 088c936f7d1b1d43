// The sound layer's component types in the registry.
// The sound device behind them is installed by the world's assembly.
#include "engine/audio/audio_register.h"

#include "engine/audio/audio_source.h"
#include "engine/scene/registry.h"

namespace engine {

void RegisterAudioComponents(Registry& registry) { registry.Register<AudioSource>("AudioSource"); }

}  // namespace engine
