// The command line and the headless runner: fields, check, sim with a trace and watched values, and which
// store files sim, play and the bare command use.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/commands.h"
#include "app/sim_runner.h"
#include "engine/analytics/analytics_reporter.h"
#include "engine/core/json.h"
#include "engine/store/pref_store.h"
#include "engine/store/settings.h"
#include "support/env_override.h"
#include "support/temp_folder.h"
#include "support/test_world.h"

namespace {

int RunCli(std::vector<std::string> args, std::string* out = nullptr, std::string* err = nullptr) {
  std::ostringstream o, e;
  const int code = railshot::RunCommandLine(args, o, e);
  if (out) *out = o.str();
  if (err) *err = e.str();
  return code;
}

TEST(CommandLine, FieldsListsEveryTypeWithFieldsDefaultsAndOperations) {
  std::string out;
  EXPECT_EQ(RunCli({"fields"}, &out), 0);
  EXPECT_NE(out.find("Probe\n"), std::string::npos);
  EXPECT_NE(out.find("speed"), std::string::npos);
  EXPECT_NE(out.find("= 1.5"), std::string::npos);
  EXPECT_NE(out.find("operation Bump(int)"), std::string::npos);
  EXPECT_EQ(RunCli({"fields", "--json"}, &out), 0);
  const engine::Json j = engine::Json::parse(out);
  ASSERT_TRUE(j.is_array());
  bool found = false;
  for (const auto& t : j) {
    if (t["type"] == "Probe") {
      found = true;
      EXPECT_EQ(t["fields"][0]["name"], "label");
      EXPECT_EQ(t["fields"][0]["default"], "probe");
    }
  }
  EXPECT_TRUE(found);
}

TEST(CommandLine, CheckReportsEveryProblemAndExitsNonZero) {
  std::string out;
  EXPECT_EQ(RunCli({"check", "--assets", test::Fixture("assets"), test::Fixture("loader/wrong_type.json"),
                    test::Fixture("loader/bad_enum.json")},
                   &out),
            1);
  EXPECT_NE(
      out.find("wrong_type.json: /objects/0/components/0/count: object /A: Probe.count: expected an integer"),
      std::string::npos)
      << out;
  EXPECT_NE(out.find("bad_enum.json"), std::string::npos);
  EXPECT_NE(out.find("4 problems"), std::string::npos) << out;
  EXPECT_EQ(RunCli({"check", "--assets", test::Fixture("assets"), test::Fixture("loader/good.json")}, &out),
            0);
  EXPECT_EQ(RunCli({"check"}, &out), 2);  // usage error
}

TEST(CommandLine, SimWritesEventsAndWatchedValuesOncePerFrame) {
  const std::string trace = ::testing::TempDir() + "/sim_test.trace.jsonl";
  std::string out;
  ASSERT_EQ(RunCli({"sim", "1", "--assets", test::Fixture("assets"), "--frames", "3", "--dt", "0.05",
                    "--trace", trace, "--watch", "time.game", "--watch", "/Second:Probe._ticks", "--watch",
                    "/Second:transform.position", "--watch", "event:Probe.OnStatic"},
                   &out),
            0)
      << out;
  std::ifstream in(trace);
  std::vector<engine::Json> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(engine::Json::parse(line));
  ASSERT_EQ(lines.size(), 1u + 3u * 4u);
  EXPECT_EQ(lines[0]["ev"], "scene.load");
  EXPECT_EQ(lines[0]["scene"], "second");
  EXPECT_EQ(lines[0]["frame"], 1);
  EXPECT_EQ(lines[0]["gt"], 0);
  const engine::Json& last = lines.back();
  EXPECT_EQ(last["frame"], 3);
  EXPECT_EQ(last["watch"], "event:Probe.OnStatic");
  EXPECT_EQ(last["v"], 1);
  EXPECT_EQ(lines[lines.size() - 4]["v"], 0.15);
  EXPECT_EQ(lines[lines.size() - 3]["v"], 3);
  EXPECT_EQ(lines[lines.size() - 2]["v"], engine::Json::array({0, 0, 0}));
  EXPECT_NE(out.find("ran 3 frames"), std::string::npos) << out;
}

TEST(CommandLine, SimRefusesUnknownWatchesAndBrokenScenes) {
  std::string out;
  EXPECT_EQ(RunCli({"sim", "0", "--assets", test::Fixture("assets"), "--watch", "/X:Nonesuch.y"}, &out), 1);
  EXPECT_NE(out.find("unknown component type \"Nonesuch\""), std::string::npos) << out;
  EXPECT_EQ(RunCli({"sim", test::Fixture("loader/bad_enum.json"), "--assets", test::Fixture("assets")}, &out),
            1);
  EXPECT_NE(out.find("expected one of {calm, wild}"), std::string::npos) << out;
}

using test::EnvOverride;
using test::TempFolder;

// Every name under `dir` with the bytes of each file, to show that a run left the folder as it was.
std::string FolderState(const std::string& dir) {
  std::string state;
  if (!std::filesystem::exists(dir)) return "nothing";
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    state += entry.path().string();
    if (entry.is_regular_file()) state += " = " + test::ReadBytes(entry.path().string());
    state += "\n";
  }
  return state;
}

// The player's own files, in a data folder of the test's own.
struct PlayerFolder {
  TempFolder tmp;
  EnvOverride xdg{"XDG_DATA_HOME", tmp.Path().c_str()};
  std::string dir = tmp / "railshot";

  PlayerFolder() {
    std::filesystem::create_directories(dir);
    test::WriteBytes(dir + "/prefs.json", R"({"level": 1})");
    test::WriteBytes(dir + "/settings.json", R"({"analyticsEnabled": true})");
    test::WriteBytes(dir + "/analytics.jsonl", "");
  }
};

std::vector<std::string> AnalyticsEvents(const std::string& lines) {
  std::vector<std::string> names;
  std::istringstream in(lines);
  for (std::string line; std::getline(in, line);) names.push_back(engine::Json::parse(line)["event"]);
  return names;
}

TEST(CommandLine, SimWithoutStoreOptionsKeepsProgressAndAnalyticsInMemoryAndLeavesThePlayersFilesAlone) {
  PlayerFolder player;
  const std::string before = FolderState(player.dir);
  std::string out;
  ASSERT_EQ(RunCli({"sim", "0", "--assets", test::AssetsDir(), "--frames", "55", "--input",
                    test::Fixture("app/win_level.input.jsonl")},
                   &out),
            0)
      << out;
  // The player's saved level 1 would have opened level2.
  EXPECT_NE(out.find("scenes loaded: loader level1\n"), std::string::npos) << out;
  EXPECT_EQ(FolderState(player.dir), before);

  // The win went through the real store and the real sink, into memory.
  EXPECT_EQ(engine::Prefs().File(), "");
  EXPECT_EQ(engine::Prefs().GetInt("level"), 1);
  EXPECT_EQ(engine::AppSettings().File(), "");
  const auto* sink = dynamic_cast<const engine::JsonLinesFileSink*>(engine::AnalyticsService().Sink());
  ASSERT_NE(sink, nullptr);
  EXPECT_TRUE(sink->InMemory());
  EXPECT_EQ(AnalyticsEvents(sink->Kept()), (std::vector<std::string>{"level_start", "level_finish"}));
}

TEST(CommandLine, SimUsesTheStoreFilesItIsGiven) {
  struct Case {
    const char* settings;  // the settings file's bytes
    std::vector<std::string> analytics;
  };
  const Case cases[] = {
      {R"({"analyticsEnabled": true})", {"level_start", "level_finish"}},
      {R"({"analyticsEnabled": false})", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings);
    PlayerFolder player;
    const std::string before = FolderState(player.dir);
    TempFolder run;
    test::WriteBytes(run / "settings.json", c.settings);
    test::WriteBytes(run / "prefs.json", R"({"level": 2})");
    std::string out;
    ASSERT_EQ(RunCli({"sim", "0", "--assets", test::AssetsDir(), "--frames", "55", "--input",
                      test::Fixture("app/win_level.input.jsonl"), "--prefs", run / "prefs.json", "--settings",
                      run / "settings.json", "--analytics", run / "analytics.jsonl"},
                     &out),
              0)
        << out;
    // Saved 2 of the two levels: round to the first again.
    EXPECT_NE(out.find("scenes loaded: loader level1\n"), std::string::npos) << out;
    EXPECT_EQ(engine::Json::parse(test::ReadBytes(run / "prefs.json")), engine::Json({{"level", 3}}));
    EXPECT_EQ(test::ReadBytes(run / "settings.json"), c.settings);
    EXPECT_EQ(AnalyticsEvents(test::ReadBytes(run / "analytics.jsonl")), c.analytics);
    EXPECT_EQ(FolderState(player.dir), before);
  }
}

TEST(CommandLine, TheBareCommandPlaysFromThePlayersOwnFiles) {
  PlayerFolder player;
  // No display: it says so and plays headless, from the data folder all the same.
  EnvOverride display("DISPLAY", nullptr);
  EnvOverride wayland("WAYLAND_DISPLAY", nullptr);
  EnvOverride driver("SDL_VIDEODRIVER", nullptr);
  std::string out, err;
  ASSERT_EQ(RunCli({}, &out, &err), 0) << out << err;
  EXPECT_NE(out.find("scenes loaded: loader level2\n"), std::string::npos) << out;
  EXPECT_EQ(engine::Prefs().File(), player.dir + "/prefs.json");
  EXPECT_EQ(engine::AppSettings().File(), player.dir + "/settings.json");
  const auto* sink = dynamic_cast<const engine::JsonLinesFileSink*>(engine::AnalyticsService().Sink());
  ASSERT_NE(sink, nullptr);
  EXPECT_EQ(sink->File(), player.dir + "/analytics.jsonl");
}

TEST(CommandLine, TheSavedLevelIsPlayedAsTheFileHoldsItAndAWinSavesItWithinRange) {
  struct Case {
    const char* label;
    std::string saved;   // the preference file's bytes
    int played;          // the level number shown, started and reported
    engine::Json after;  // the file after the win
    int messages;        // lines on stderr
  };
  const Case cases[] = {
      {"a whole number written as a float, beside another tool's key",
       R"({"level": 2.0, "volume": 0.5})",
       3,
       {{"level", 3}, {"volume", 0.5}},
       0},
      {"the last number that still counts up",
       R"({"level": 2147483646})",
       2147483647,
       {{"level", 2147483647}},
       0},
      {"the largest number", R"({"level": 2147483647})", 2147483647, {{"level", 2147483647}}, 0},
      {"text where the level belongs",
       R"({"level": "three", "volume": 0.5})",
       1,
       {{"level", 1}, {"volume", 0.5}},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempFolder run;
    test::WriteBytes(run / "prefs.json", c.saved);
    const std::string trace = run / "trace.jsonl";
    testing::internal::CaptureStderr();
    std::string out;
    ASSERT_EQ(
        RunCli({"sim", "0", "--assets", test::AssetsDir(), "--frames", "55", "--input",
                test::Fixture("app/win_level.input.jsonl"), "--prefs", run / "prefs.json", "--analytics",
                run / "analytics.jsonl", "--trace", trace, "--watch", "/UI/MenuPanel/LevelText:UI.Text.text",
                "--watch", "/UI/WinPanel/WinLevelText:UI.Text.text"},
               &out),
        0)
        << out;
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), c.messages) << err;

    const std::string label = "LEVEL " + std::to_string(c.played);
    std::string menuText, winText;
    std::istringstream lines(test::ReadBytes(trace));
    for (std::string text; std::getline(lines, text);) {
      const engine::Json line = engine::Json::parse(text);
      const std::string ev = line.value("ev", ""), watch = line.value("watch", "");
      if (ev == "game.start" || ev == "game.win") {
        EXPECT_EQ(line["level"], c.played) << text;
      }
      if (!line.contains("v") || !line["v"].is_string()) continue;  // before the level's screens exist
      if (watch == "/UI/MenuPanel/LevelText:UI.Text.text") menuText = line["v"];
      if (watch == "/UI/WinPanel/WinLevelText:UI.Text.text") winText = line["v"];
    }
    EXPECT_EQ(menuText, label);
    EXPECT_EQ(winText, "COMPLETE\n" + label);
    std::istringstream analytics(test::ReadBytes(run / "analytics.jsonl"));
    int reports = 0;
    for (std::string line; std::getline(analytics, line); ++reports) {
      EXPECT_EQ(engine::Json::parse(line)["params"]["level_number"], c.played) << line;
    }
    EXPECT_EQ(reports, 2);
    EXPECT_EQ(engine::Json::parse(test::ReadBytes(run / "prefs.json")), c.after);
  }
}

}  // namespace
