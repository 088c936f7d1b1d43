// Assembling a world: the core's frame loop with the real physics and scene files, and the window, drawing
// and sound a caller brings (their headless sides otherwise).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/world.h"

namespace engine {

/// The platform services a world runs with; null members get their headless sides.
struct Services {
  std::unique_ptr<Window> window;
  std::unique_ptr<Renderer> renderer;
  std::unique_ptr<AudioDevice> audio;
};

/// Everything a world needs to start.
struct WorldConfig {
  std::string assetsDir;         ///< holds scenes.json, layers.json, scenes/ and templates/
  std::unique_ptr<Clock> clock;  ///< real deltas; a fixed 1/60 s clock when null
  uint64_t seed = 0;             ///< the random stream's seed
  Services services;
};

/// A world on the real physics and the scene files of `config.assetsDir`, with the given services.
std::unique_ptr<World> CreateWorld(WorldConfig config = {});

}  // namespace engine
