// The game flow end to end through the headless runner: loader, start, win, next level, loss, retry;
// saved progress and analytics; damaged preference files; the level choice and saved sums at the int limits.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>

#include "app/sim_runner.h"
#include "engine/core/json.h"
#include "engine/scene/scene_list.h"
#include "engine/store/pref_store.h"
#include "game/key_save.h"
#include "game/level_loader.h"
#include "support/command_line.h"
#include "support/test_world.h"

namespace {

namespace fs = std::filesystem;

using test::ReadJsonLines;

class GameFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = ::testing::TempDir() + "/game_flow_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { engine::SetPrefsFile(::testing::TempDir() + "/game_flow_prefs_after.json"); }

  railshot::SimResult Run(const std::string& input, int frames, std::vector<std::string> watches = {}) {
    railshot::SimOptions o;
    o.scene = "0";
    o.assetsDir = test::AssetsDir();
    o.frames = frames;
    o.inputFile = input;
    o.prefsFile = dir_ + "/prefs.json";
    o.analyticsFile = dir_ + "/analytics.jsonl";
    o.traceFile = dir_ + "/trace.jsonl";
    o.watches = std::move(watches);
    return railshot::RunSim(o);
  }
  std::vector<engine::Json> Events() {
    std::vector<engine::Json> out;
    for (auto& j : ReadJsonLines(dir_ + "/trace.jsonl")) {
      // The character's own run is not part of this flow (it is scripted here): after a scripted loss it
      // runs on, and may come in sight of the first encounter.
      if (j.contains("ev") && j["ev"] != "path.point" && j["ev"] != "path.trigger" &&
          j["ev"] != "encounter.approach")
        out.push_back(j);
    }
    return out;
  }
  int SavedLevel() { return engine::PrefStore(dir_ + "/prefs.json").GetInt("level"); }

  std::string dir_;
};

TEST_F(GameFlow, WinAdvancesLossRetriesAndNothingIsLeftSubscribed) {
  const railshot::SimResult r =
      Run(test::Fixture("game/win_then_lose.input.jsonl"), 300,
          {"event:Game.OnStartGameAction", "event:Game.OnWinGameAction", "/UI:UIController._levelText"});
  ASSERT_TRUE(r.ok) << (r.errors.empty() ? "" : r.errors[0].ToString());

  struct Step {
    int frame;
    std::string ev;
    std::string detail;  // scene, panel, analytics name or level
  };
  const std::vector<Step> expected = {
      {1, "scene.load", "loader"},
      {2, "scene.load", "level1"},
      // Each level scene starts its tutorial afresh from the saved level: the first and second levels both
      // have one.
      {2, "tutorial.start", "0"},
      {40, "ui.close", "/UI/MenuPanel"},
      {40, "game.start", "1"},
      {40, "analytics", "level_start"},
      {60, "game.win", "1"},
      {60, "ui.open", "/UI/WinPanel"},
      {60, "analytics", "level_finish"},
      {101, "scene.load", "level2"},
      {101, "tutorial.start", "1"},
      {140, "ui.close", "/UI/MenuPanel"},
      {140, "game.start", "2"},
      {140, "analytics", "level_start"},
      {160, "game.lose", "2"},
      {160, "analytics", "level_finish"},
      // The lose screen opens one second of real time after the loss.
      {220, "ui.open", "/UI/LosePanel"},
      {261, "scene.load", "level2"},
      {261, "tutorial.start", "1"},
  };
  const auto events = Events();
  ASSERT_EQ(events.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const engine::Json& e = events[i];
    SCOPED_TRACE(e.dump());
    EXPECT_EQ(e["frame"], expected[i].frame);
    EXPECT_EQ(e["ev"], expected[i].ev);
    std::string detail;
    if (e.contains("scene")) detail = e["scene"];
    if (e.contains("panel")) detail = e["panel"];
    if (e.contains("name")) detail = e["name"];
    if (e.contains("level")) detail = std::to_string(e["level"].get<int>());
    EXPECT_EQ(detail, expected[i].detail);
  }

  // One win saved; the loss changed nothing.
  EXPECT_EQ(SavedLevel(), 1);
  const auto analytics = ReadJsonLines(dir_ + "/analytics.jsonl");
  ASSERT_EQ(analytics.size(), 4u);
  EXPECT_EQ(analytics[1]["event"], "level_finish");
  EXPECT_EQ(analytics[1]["params"].dump(), R"({"level_number":1,"result":"win"})");
  EXPECT_EQ(analytics[3]["params"].dump(), R"({"level_number":2,"result":"lose"})");

  // Across four scene loads the static events never kept a subscriber that outlived its scene: the loader
  // scene has none, each level exactly its character and its camera rig (start) and the rig (win).
  for (const auto& line : ReadJsonLines(dir_ + "/trace.jsonl")) {
    if (!line.contains("watch")) continue;
    const int frame = line["frame"];
    if (line["watch"] == "event:Game.OnStartGameAction") {
      EXPECT_EQ(line["v"], frame == 1 ? 0 : 2) << line.dump();
    }
    if (line["watch"] == "event:Game.OnWinGameAction") {
      EXPECT_EQ(line["v"], frame == 1 ? 0 : 1) << line.dump();
    }
  }
}

TEST_F(GameFlow, DamagedPreferenceFilesStartAtLevelOneAndAreRepairedByTheNextWin) {
  const std::string script = dir_ + "/win.input.jsonl";
  {
    std::ofstream out(script);
    out << R"({ "frame": 40, "click": "/UI/MenuPanel/StartButton" })" << '\n'
        << R"({ "frame": 50, "call": "/Game:Game.OnFinishPlayer" })" << '\n';
  }
  struct Case {
    const char* what;
    std::string content;
  };
  const Case cases[] = {
      {"empty", ""},
      {"garbage", std::string("\x89PNG\r\n\x1a\n\xff\xfe", 10)},
      {"truncated", "{ \"level\": 3"},
      {"huge number", "{ \"level\": 99999999999999 }"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_ + "/prefs.json");
    {
      std::ofstream out(dir_ + "/prefs.json", std::ios::binary);
      out << c.content;
    }
    testing::internal::CaptureStderr();
    const railshot::SimResult r = Run(script, 60);
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(r.ok);
    bool started = false;
    for (const auto& e : Events()) {
      if (e["ev"] == "game.start") {
        started = true;
        EXPECT_EQ(e["level"], 1);
      }
    }
    EXPECT_TRUE(started);
    EXPECT_EQ(SavedLevel(), 1);  // the win rewrote a sound file
    std::ifstream in(dir_ + "/prefs.json");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(engine::Json::accept(text)) << text;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      if (entry.path().filename().string().rfind("prefs.json.corrupt", 0) == 0) fs::remove(entry.path());
    }
  }
}

TEST(LevelLoader, TheSavedNumberPicksTheLevelAndWrapsAround) {
  struct Case {
    int saved, scenes, index;
  };
  const Case cases[] = {{0, 6, 1},
                        {4, 6, 5},
                        {5, 6, 1},
                        {12, 6, 3},
                        {7, 2, 1},
                        {0, 2, 1},
                        // A hand-edited file with a negative number still lands on a level.
                        {-1, 6, 5},
                        {-5, 6, 1},
                        // The ends of the int range (a saturated win count, a hand-edited file).
                        {INT_MAX, 6, 3},
                        {INT_MIN, 6, 3},
                        {INT_MAX, 3, 2},
                        // No level after the loader.
                        {0, 1, -1},
                        {3, 0, -1}};
  for (const Case& c : cases) {
    EXPECT_EQ(railshot::LevelLoader::LevelIndex(c.saved, c.scenes), c.index) << c.saved << " of " << c.scenes;
  }
}

TEST(KeySave, SumsStayWithinTheIntRange) {
  struct Case {
    int stored;
    bool add;  // AddInt, else SubstractInt
    int value, expected;
  };
  const Case cases[] = {
      {3, true, 1, 4},
      {INT_MAX - 1, true, 1, INT_MAX},
      {INT_MAX, true, 1, INT_MAX},
      {INT_MAX, true, INT_MAX, INT_MAX},
      {INT_MIN, false, 1, INT_MIN},
      {INT_MIN + 1, false, 1, INT_MIN},
      {0, false, INT_MIN, INT_MAX},
      {-1, true, INT_MIN, INT_MIN},
  };
  engine::UsePrefsInMemory();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.stored << (c.add ? " + " : " - ") << c.value);
    railshot::KeySave::SetInt("n", c.stored);
    if (c.add) {
      railshot::KeySave::AddInt("n", c.value);
    } else {
      railshot::KeySave::SubstractInt("n", c.value);
    }
    EXPECT_EQ(railshot::KeySave::GetInt("n"), c.expected);
  }
  engine::SetPrefsFile(::testing::TempDir() + "/game_flow_prefs_after.json");
}

TEST(LevelLoader, ALoaderWithoutLevelsStopsWithAClearMessage) {
  railshot::SimOptions o;
  o.scene = "0";
  o.assetsDir = test::Fixture("game/only_loader");
  o.frames = 10;
  o.prefsFile = ::testing::TempDir() + "/only_loader_prefs.json";
  const railshot::SimResult r = railshot::RunSim(o);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.framesRun, 1);
  EXPECT_NE(r.quitReason.find("no level"), std::string::npos) << r.quitReason;
}

}  // namespace
