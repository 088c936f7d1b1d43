// The enemies' test scene (tests/fixtures/encounters/enemies.json) with its trace kept as parsed events, and
// the handles the enemy, bullet and ragdoll tests share.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "encounters/action.h"
#include "encounters/action_controller.h"
#include "encounters/enemy.h"
#include "engine/core/json.h"
#include "player/player.h"
#include "support/test_world.h"
#include "timing/time_slower.h"

namespace test {

/// Loads the scene, records the trace, and finds enemies and encounters by name.
class EnemyScene : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(w_.Load(Fixture("encounters/enemies.json"))) << w_.Errors();
    trace_.str("");
    w_->trace().SetOutput(&trace_);
  }
  void TearDown() override { w_->trace().SetOutput(nullptr); }

  railshot::Enemy& Named(const char* name) {
    return *w_.Get(std::string("/") + name).GetComponent<railshot::Enemy>();
  }
  railshot::Actions::Action& Fight() { return *w_.Get("/Path/P1").GetComponent<railshot::Actions::Action>(); }
  railshot::Actions::Action& Later() { return *w_.Get("/Path/P2").GetComponent<railshot::Actions::Action>(); }
  railshot::Actions::ActionController& Controller() {
    return *railshot::Actions::ActionController::Instance();
  }
  railshot::Player& Character() { return *railshot::Player::Instance(); }
  /// Starts an encounter as the controller does when the character reaches it (no start delay here).
  void Start(railshot::Actions::Action& a) { Controller().StartAction(&a); }

  /// Stands game time still, as the tutorial does: the slow-motion ramps of the encounter start are dropped.
  void Freeze() {
    railshot::TimeSlower::Instance()->StopAllRoutines();
    w_->time().SetScale(0);
    w_->time().SetFixedStep(0);
  }
  /// Every traced event of this name so far, in order.
  std::vector<engine::Json> Events(const std::string& name) const {
    std::vector<engine::Json> out;
    std::istringstream in(trace_.str());
    for (std::string line; std::getline(in, line);) {
      if (line.empty()) continue;
      engine::Json j = engine::Json::parse(line);
      if (j.value("ev", "") == name) out.push_back(std::move(j));
    }
    return out;
  }
  /// Runs frames until `done` holds (at most `limit`); the number of frames run.
  template <class F>
  int StepUntil(F done, int limit = 2000) {
    int n = 0;
    while (!done() && n < limit) {
      w_.Step();
      ++n;
    }
    return n;
  }

  TestWorld w_{1.0 / 60.0};
  std::ostringstream trace_;
};

}  // namespace test
