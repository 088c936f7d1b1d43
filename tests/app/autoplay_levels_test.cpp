// The shipped levels played by the autoplayer from the start button to the end: it kills every enemy, wins,
// and loses at most half the character's health. (Without it the character is hit and the run still ends:
// see the level layout test.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/command_line.h"
#include "support/temp_folder.h"
#include "support/test_world.h"

namespace {

struct LevelRun {
  const char* scene;
  int frames;
};

class AutoplayLevels : public ::testing::TestWithParam<LevelRun> {};

TEST_P(AutoplayLevels, TheAutoplayerKillsEveryEnemyAndWinsWithHalfItsHealthOrMore) {
  const LevelRun run = GetParam();
  const test::TempFolder dir;
  const std::string trace = dir.Path() + "/run.trace.jsonl";
  std::string out, err;
  const int code = test::RunCli(
      {"sim", run.scene, "--autoplay", "--frames", std::to_string(run.frames), "--input",
       test::Fixture("game/start.input.jsonl"), "--trace", trace, "--prefs", dir.Path() + "/prefs.json",
       "--settings", dir.Path() + "/settings.json", "--analytics", dir.Path() + "/a.jsonl"},
      &out, &err);
  ASSERT_EQ(code, 0) << out << err;

  int wins = 0, losses = 0, deaths = 0, encounters = 0, taps = 0;
  float hp = 100;
  for (const engine::Json& line : test::ReadJsonLines(trace)) {
    if (!line.contains("ev")) continue;
    const std::string ev = line["ev"];
    wins += ev == "game.win";
    losses += ev == "game.lose";
    deaths += ev == "enemy.die";
    encounters += ev == "encounter.start";
    taps += ev == "autoplay.tap";
    if (ev == "player.damage") hp = line["hp"].get<float>();
  }
  EXPECT_EQ(wins, 1);
  EXPECT_EQ(losses, 0);
  EXPECT_GE(hp, 50.0f);
  EXPECT_GT(encounters, 0);
  EXPECT_GT(taps, 0);

  // Every enemy the level places dies.
  int placed = 0;
  for (const engine::Json& line : test::ReadJsonLines(trace)) {
    if (line.contains("ev") && line["ev"] == "enemy.start") ++placed;
  }
  EXPECT_EQ(deaths, placed);
}

INSTANTIATE_TEST_SUITE_P(Shipped, AutoplayLevels,
                         ::testing::Values(LevelRun{"level1", 4000}, LevelRun{"level2", 6000}),
                         [](const ::testing::TestParamInfo<LevelRun>& p) {
                           return std::string(p.param.scene);
                         });

}  // namespace
