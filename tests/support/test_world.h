// A headless world for tests: chosen real delta, the project's assets, fixture scenes beside the tests.
// Stepping frames and reading load errors; everything else is the real engine.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/world.h"
#include "engine/world/create_world.h"

namespace test {

/// Path of a fixture file under tests/fixtures/.
inline std::string Fixture(const std::string& name) {
  return std::string(RAILSHOT_FIXTURES_DIR) + "/" + name;
}

/// The project's assets folder.
inline std::string AssetsDir() { return std::string(RAILSHOT_ASSETS_DIR); }

/// A world on the headless platform with a fixed real delta per frame.
class TestWorld {
 public:
  explicit TestWorld(double dt = 1.0 / 60.0, std::string assetsDir = AssetsDir(), uint64_t seed = 0)
      : TestWorld(Config(std::move(assetsDir), seed), dt) {}

  engine::World& world() { return *world_; }
  engine::World* operator->() { return world_.get(); }

  /// Changes the real delta of the following frames.
  void SetDelta(double dt) { clock_->SetDelta(dt); }
  /// Runs `n` frames.
  void Step(int n = 1) {
    for (int i = 0; i < n; ++i) world_->RunFrame();
  }
  /// Loads a scene file (or listed scene name) in the next frame and runs that frame; true if it loaded.
  bool Load(const std::string& fileOrName) {
    world_->LoadScene(fileOrName);
    world_->RunFrame();
    return !world_->Failed();
  }
  /// Every load error, one per line.
  std::string Errors() const {
    std::string s;
    for (const auto& e : world_->LoadErrors()) s += e.ToString() + "\n";
    return s;
  }
  /// The object at an absolute path; fails the test when it is missing.
  engine::GameObject& Get(std::string_view path) {
    engine::GameObject* o = world_->Find(path);
    EXPECT_NE(o, nullptr) << "no object at " << path;
    return *o;
  }

 protected:
  /// The settings of a world on the given assets and seed; the clock is the constructor's.
  static engine::WorldConfig Config(std::string assetsDir, uint64_t seed) {
    engine::WorldConfig config;
    config.assetsDir = std::move(assetsDir);
    config.seed = seed;
    return config;
  }
  /// A world made from `config` (services such as the sound device included) with a fixed real delta.
  TestWorld(engine::WorldConfig config, double dt) {
    auto clock = std::make_unique<engine::FixedClock>(dt);
    clock_ = clock.get();
    config.clock = std::move(clock);
    world_ = engine::CreateWorld(std::move(config));
  }

 private:
  std::unique_ptr<engine::World> world_;
  engine::FixedClock* clock_ = nullptr;
};

}  // namespace test
