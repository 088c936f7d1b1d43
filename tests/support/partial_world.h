// Lets one test load a scene that leaves out scene-wide objects on purpose (a fixture that only places data),
// and keeps the waiver honest: the test fails unless every waived type was one a load really went without.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/core/world.h"
#include "engine/scene/loader.h"

namespace test {

/// Waives the scene-wide needs of these component types (registered names) for its lifetime.
class PartialWorld {
 public:
  PartialWorld(engine::World& world, std::set<std::string> waived) : world_(world), waived_(waived) {
    world_.Loader().WaiveSceneNeeds(std::move(waived));
  }
  ~PartialWorld() {
    for (const std::string& name : waived_) {
      EXPECT_TRUE(world_.Loader().WaiversUsed().count(name))
          << "the waiver of " << name << " was never needed: drop it";
    }
    world_.Loader().WaiveSceneNeeds({});
  }
  PartialWorld(const PartialWorld&) = delete;
  PartialWorld& operator=(const PartialWorld&) = delete;

 private:
  engine::World& world_;
  std::set<std::string> waived_;
};

}  // namespace test
