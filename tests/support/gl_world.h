// A world drawn by the real GL renderer on a phone-sized screen, for the tests that read back pixels. The
// caller makes the hidden offscreen context first (SDL_VIDEODRIVER=offscreen) and skips where none starts.
#pragma once

#include <memory>
#include <string>

#include "engine/core/world.h"
#include "engine/render/gl_renderer.h"
#include "engine/world/create_world.h"
#include "support/test_world.h"

namespace test {

inline constexpr int kPhoneWidth = 540;
inline constexpr int kPhoneHeight = 960;

/// A phone-sized screen and nothing else.
class PhoneWindow final : public engine::Window {
 public:
  engine::Vec2 Size() const override { return {kPhoneWidth, kPhoneHeight}; }
  void Poll(engine::Input&) override {}
  bool CloseRequested() const override { return false; }
};

/// A world on the game's assets, stepping 1/60 s, drawn by a GL renderer that `renderer` is pointed at;
/// null, with the renderer's reason in `error`, when the renderer does not start.
inline std::unique_ptr<engine::World> MakeGlWorld(engine::GlRenderer*& renderer, std::string& error) {
  engine::WorldConfig config;
  config.assetsDir = AssetsDir();
  config.clock = std::make_unique<engine::FixedClock>(1.0 / 60.0);
  config.services.window = std::make_unique<PhoneWindow>();
  auto owned = std::make_unique<engine::GlRenderer>();
  renderer = owned.get();
  if (!renderer->Ok()) {
    error = renderer->Error();
    return nullptr;
  }
  config.services.renderer = std::move(owned);
  return engine::CreateWorld(std::move(config));
}

}  // namespace test
