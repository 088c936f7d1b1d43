// The demo level end to end through the headless runner: the start button, two encounters approached,
// started and ended on their own clocks with time stopped (the tutorial's), the speed trigger, and the win.
#include <gtest/gtest.h>

#include <fstream>

#include "app/sim_runner.h"
#include "engine/core/json.h"
#include "support/test_world.h"

namespace {

TEST(DemoLevel, FromTheStartButtonThroughTwoEncountersToTheWin) {
  const std::string dir = ::testing::TempDir();
  railshot::SimOptions o;
  o.scene = "level1";
  o.assetsDir = test::AssetsDir();
  o.frames = 2400;
  o.inputFile = test::Fixture("game/start.input.jsonl");
  o.prefsFile = dir + "/demo_prefs.json";
  o.analyticsFile = dir + "/demo_analytics.jsonl";
  o.traceFile = dir + "/demo.trace.jsonl";
  o.watches = {"time.scale", "time.fixedStep"};
  std::remove(o.prefsFile.c_str());
  const railshot::SimResult r = railshot::RunSim(o);
  ASSERT_TRUE(r.ok) << (r.errors.empty() ? "" : r.errors[0].ToString());

  std::ifstream in(o.traceFile);
  std::vector<std::string> sequence;
  std::vector<std::pair<int, float>> scale;  // frame, time scale after it
  for (std::string line; std::getline(in, line);) {
    const engine::Json j = engine::Json::parse(line);
    if (j.contains("ev")) {
      const std::string ev = j["ev"];
      if (ev.rfind("encounter.", 0) == 0)
        sequence.push_back(ev.substr(10) + " " + j["action"].get<std::string>());
      if (ev == "game.start" || ev == "game.win" || ev == "path.trigger") sequence.push_back(ev);
    } else if (j["watch"] == "time.scale") {
      scale.emplace_back(j["frame"].get<int>(), j["v"].get<float>());
    } else {
      EXPECT_FLOAT_EQ(j["v"].get<float>(), scale.back().second * 0.02f)
          << line;  // the step follows the scale
    }
  }
  const std::vector<std::string> expected = {
      "game.start",
      "path.trigger",  // P1: the camera looks ahead
      // The first encounter's turn begins at P1, ahead of P2...
      "approach /Path/P2",
      // ...and P2, whose first sample lies at P3 across the flat stretch, is found again on arrival.
      "approach /Path/P2",
      "start /Path/P2",
      "end /Path/P2",
      "approach /Path/P5",
      // Reached while still short of P5's first sample: the look-ahead finds P5 again and approaches it
      // again.
      "approach /Path/P5",
      "start /Path/P5",
      "path.trigger",  // P5's end trigger (speed 7 to the finish), applied before the end is announced
      "end /Path/P5",
      "game.win",
  };
  EXPECT_EQ(sequence, expected);

  // The time scale: 1 outside encounters, and back to 1 after each. Level 1 is the tutorial's, and nobody
  // taps its shoot points, so it runs through both encounters: each one stops time, exactly 0.
  int dips = 0;
  bool slow = false;
  for (const auto& [frame, s] : scale) {
    if (!slow && s == 0.0f) {
      slow = true;
      ++dips;
    }
    if (slow && s == 1.0f) slow = false;
    EXPECT_GE(s, 0.0f) << "frame " << frame;
    EXPECT_LE(s, 1.0f) << "frame " << frame;
  }
  EXPECT_EQ(dips, 2);
  EXPECT_FALSE(slow);
}

}  // namespace
