// Plays a small frozen level (tests/fixtures/golden/) headless from its start button to the win and compares
// the trace, line by line, with the committed golden file. A change to the frame order, the run, the movers,
// the encounters or slow motion shows up as the first line that differs; editing the shipped levels does not.
//
// To accept a deliberate change, rewrite the golden file and review its diff before committing:
//   RAILSHOT_UPDATE_GOLDEN=1 ./build/tests/railshot_tests --gtest_filter='GoldenTrace.*'
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/sim_runner.h"
#include "support/command_line.h"
#include "support/test_world.h"

namespace {

using test::ReadLines;

TEST(GoldenTrace, TheFrozenLevelFromTheStartButtonToTheWin) {
  const std::string golden = std::string(RAILSHOT_FIXTURES_DIR) + "/../golden/level.trace.jsonl";
  const std::string trace = ::testing::TempDir() + "railshot_golden.trace.jsonl";

  railshot::SimOptions options;
  options.scene = "level";
  options.assetsDir = test::Fixture("golden/assets");
  options.frames = 240;  // the start at 1 s, the encounter with a tap, the win at 10.4 s and a little after
  options.dt = 0.05;
  options.traceFile = trace;
  options.inputFile = test::Fixture("golden/level.input.jsonl");
  options.watches = {"/Player:transform.position", "/Enemy:transform.position", "/Lift:transform.position",
                     "time.scale"};
  const railshot::SimResult result = railshot::RunSim(options);
  ASSERT_TRUE(result.ok) << (result.errors.empty() ? "" : result.errors.front().ToString());
  EXPECT_EQ(result.framesRun, 240);
  EXPECT_EQ(result.events.at("path.point"), 3u);
  EXPECT_EQ(result.events.at("path.end"), 3u);  // the enemy, the lift and the character
  EXPECT_EQ(result.events.at("encounter.start"), 1u);
  EXPECT_EQ(result.events.at("shot"), 1u);
  EXPECT_EQ(result.events.at("bullet.end"), 1u);  // the tap at the sky: its bullet ends at its range
  EXPECT_EQ(result.events.at("game.win"), 1u);

  const std::vector<std::string> actual = ReadLines(trace);
  ASSERT_FALSE(actual.empty());
  if (const char* update = std::getenv("RAILSHOT_UPDATE_GOLDEN"); update && std::string(update) == "1") {
    std::filesystem::copy_file(trace, golden, std::filesystem::copy_options::overwrite_existing);
    GTEST_SKIP() << "rewrote " << golden;
  }

  const std::vector<std::string> expected = ReadLines(golden);
  ASSERT_FALSE(expected.empty()) << "no golden file at " << golden
                                 << " (set RAILSHOT_UPDATE_GOLDEN=1 to write it)";
  const std::size_t n = std::min(actual.size(), expected.size());
  for (std::size_t i = 0; i < n; ++i) {
    ASSERT_EQ(actual[i], expected[i]) << "first difference at line " << i + 1 << " of " << golden;
  }
  EXPECT_EQ(actual.size(), expected.size());
}

}  // namespace
