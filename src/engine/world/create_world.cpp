// Builds each service of a world and installs them; the world owns them from then on.
#include "engine/world/create_world.h"

#include "engine/physics/physics_world.h"
#include "engine/platform/headless.h"
#include "engine/scene/scene_assets.h"

namespace engine {

// Makes the bare world first, since the scene assets are built on a reference to it, then gathers
// physics, scenes and platform services in one bundle and moves that in whole.
std::unique_ptr<World> CreateWorld(WorldConfig config) {
  auto world = std::make_unique<World>(std::move(config.clock), config.seed, config.assetsDir);
  WorldServices services;
  auto physics = std::make_unique<PhysicsWorld>();
  // Taken before the move below leaves `physics` null; physicsStage owns the same object.
  services.physics = physics.get();
  services.physicsStage = std::move(physics);
  std::vector<LoadError> errors;
  auto scenes = std::make_unique<SceneAssets>(*world, config.assetsDir, errors);
  services.loader = &scenes->Loader();
  services.scenes = &scenes->Scenes();
  services.sceneSource = std::move(scenes);
  Services& given = config.services;
  // Each platform service falls back on its own, so a caller may bring only a window.
  services.window = given.window ? std::move(given.window) : std::make_unique<HeadlessWindow>();
  services.renderer = given.renderer ? std::move(given.renderer) : std::make_unique<HeadlessRenderer>();
  services.audio = given.audio ? std::move(given.audio) : std::make_unique<HeadlessAudio>();
  world->Install(std::move(services));
  world->AddLoadErrors(errors);
  return world;
}

}  // namespace engine
