// The one list of the engine's component types, by subsystem.
// Each subsystem declares its own types in its registration function.
#include "engine/world/register_engine.h"

#include "engine/anim/anim_register.h"
#include "engine/audio/audio_register.h"
#include "engine/fracture/mesh_fracture.h"
#include "engine/ik/ik_register.h"
#include "engine/particles/particle_system.h"
#include "engine/physics/physics_register.h"
#include "engine/render/camera.h"
#include "engine/render/render_register.h"
#include "engine/render/trail_renderer.h"
#include "engine/scene/registry.h"
#include "engine/ui/ui_register.h"

namespace engine {

void RegisterEngineComponents(Registry& registry) {
  RegisterUiComponents(registry);
  RegisterAnimComponents(registry);
  RegisterIkComponents(registry);
  registry.Register<Camera>("Camera");
  RegisterPhysicsComponents(registry);
  RegisterAudioComponents(registry);
  RegisterRenderComponents(registry);
  registry.Register<MeshFracture>("MeshFracture");
  registry.Register<TrailRenderer, ObjectRenderer>("TrailRenderer");
  registry.Register<ParticleSystem, ObjectRenderer>("ParticleSystem");
}

}  // namespace engine
