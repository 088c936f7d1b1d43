// The command line and the headless runner: fields, check, sim with a trace and watched values, the files a
// run reads and writes, which store files sim, play and the bare command use, and input scripts.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio_ext.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <regex>
#include <sstream>

#include "app/allocation_counter.h"
#include "app/commands.h"
#include "app/input_script.h"
#include "app/run_stats.h"
#include "app/sim_runner.h"
#include "engine/analytics/analytics_reporter.h"
#include "engine/core/file_io.h"
#include "engine/core/json.h"
#include "engine/store/pref_store.h"
#include "engine/store/settings.h"
#include "support/command_line.h"
#include "support/env_override.h"
#include "support/sanitized.h"
#include "support/temp_folder.h"
#include "support/test_world.h"

namespace {

using test::RunCli;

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

// A run of the fixture scene "second" with `options` after it.
std::vector<std::string> SimArgs(const std::vector<std::string>& options) {
  std::vector<std::string> args{"sim", "1", "--assets", test::Fixture("assets")};
  args.insert(args.end(), options.begin(), options.end());
  return args;
}

TEST(Sim, RefusesADeltaThatIsNotAPositiveFiniteSecondOrLess) {
  for (const double dt : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                          0.0, -1.0 / 60.0, 1.5}) {
    SCOPED_TRACE(dt);
    railshot::SimOptions o;
    o.scene = "1";
    o.assetsDir = test::Fixture("assets");
    o.frames = 3;
    o.dt = dt;
    const railshot::SimResult result = railshot::RunSim(o);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.framesRun, 0);
    EXPECT_TRUE(result.errors.empty());
    ASSERT_EQ(result.problems.size(), 1u);
    EXPECT_EQ(result.problems[0].ToString().rfind("--dt: out of range (more than 0, at most 1): ", 0), 0u)
        << result.problems[0].ToString();
  }
}

// ---- the trace ----

TEST(SimTrace, AnOutputThatIsNotARegularFileIsRefusedBeforeTheRun) {
  test::TempFolder dir;
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  struct Case {
    std::string path;
    std::string says;
  };
  const Case cases[] = {
      {dir / "pipe", dir / "pipe" + ": not a regular file"},  // would wait for a reader, forever
      {dir.Path(), dir.Path() + ": a folder, not a file"},
      {"/dev/full", "/dev/full: not a regular file"},
      {"/dev/null", "/dev/null: not a regular file"},
      {dir / "no/such.jsonl", dir / "no/such.jsonl" + ": No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string out;
    EXPECT_EQ(RunCli(SimArgs({"--frames", "3", "--trace", c.path}), &out), 1);
    EXPECT_EQ(out, "--trace: " + c.says + "\n");  // and no summary: nothing ran
  }
  struct stat st {};
  ASSERT_EQ(::stat((dir / "pipe").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));  // left as it was
}

// A regular file that stops taking bytes (here through a file size limit; a full disk is the same) ends the
// run with the reason, where it used to end cleanly with a cut trace.
TEST(SimTrace, AWriteThatFailsEndsTheRunWithTheReason) {
  test::TempFolder dir;
  const std::string trace = dir / "trace.jsonl";
  constexpr rlim_t kLimit = 8192;
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  if (saved.rlim_cur != RLIM_INFINITY && saved.rlim_cur < kLimit) GTEST_SKIP() << "a lower file size limit";
  std::fflush(nullptr);
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead
  rlimit limited = saved;
  limited.rlim_cur = kLimit;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  railshot::SimOptions o;
  o.scene = "1";
  o.assetsDir = test::Fixture("assets");
  o.frames = 5000;
  o.watches = {"time.game", "/Second:Probe._ticks", "/Second:transform.position"};
  o.traceFile = trace;
  const railshot::SimResult result = railshot::RunSim(o);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(result.ok);
  EXPECT_LT(result.framesRun, 100);  // it stopped at the failed write, not at the end
  ASSERT_EQ(result.problems.size(), 1u);
  EXPECT_EQ(result.problems[0].ToString(), "--trace: cannot write the trace: " + trace + ": File too large");
  EXPECT_LE(std::filesystem::file_size(trace), kLimit);
}

TEST(SimTrace, StandardOutputThatTakesNothingFailsTheRun) {
  std::fflush(stdout);
  const int saved = ::dup(STDOUT_FILENO);
  const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(saved, 0);
  ASSERT_GE(full, 0);
  ASSERT_EQ(::dup2(full, STDOUT_FILENO), STDOUT_FILENO);
  std::string out, err;
  const int code = RunCli(SimArgs({"--frames", "3", "--watch", "time.game", "--trace", "-"}), &out, &err);
  __fpurge(stdout);  // the lines that could not be written
  std::clearerr(stdout);
  ::dup2(saved, STDOUT_FILENO);
  ::close(saved);
  ::close(full);
  EXPECT_EQ(code, 1);
  EXPECT_EQ(err, "--trace: cannot write the trace: standard output: No space left on device\n");
}

// ---- input scripts ----

TEST(InputScript, AnythingButARegularFileWithinTheCapIsRefusedNamingIt) {
  test::TempFolder dir;
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  test::WriteBytes(dir / "big.jsonl", "");
  std::filesystem::resize_file(dir / "big.jsonl", engine::kAssetFileCap + 1);  // sparse: no disk taken
  struct Case {
    std::string path;
    std::string says;
  };
  const Case cases[] = {
      {dir / "pipe", "not a regular file"},  // used to block forever
      {"/dev/zero", "not a regular file"},   // used to read until memory ran out
      {dir.Path(), "a folder, not a file"},      {dir / "missing.jsonl", "no such file"},
      {dir / "big.jsonl", "larger than 64 MiB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string out;
    EXPECT_EQ(RunCli(SimArgs({"--frames", "3", "--input", c.path}), &out), 1);
    EXPECT_EQ(out, c.path + ": cannot read the input script: " + c.says + "\n");
  }
}

TEST(InputScript, EachBadLineIsReportedOnOneLineWithItsLineAndColumn) {
  struct Case {
    const char* fixture;
    std::vector<std::string> says;  // each after "FILE:"
  };
  const Case cases[] = {
      {"frames_out_of_order", {"4: /frame: out of order: \"frame\" 20 after \"frame\" 30 on line 3"}},
      {"t_out_of_order", {"7: /t: out of order: \"t\" 0.75 after \"t\" 1.5 on line 5"}},
      {"syntax_error",
       {"2:23: syntax error while parsing object separator - unexpected string literal; expected ':'",
        "3:46: syntax error while parsing object key - unexpected '}'; expected string literal",
        "4:52: syntax error while parsing value - invalid string: missing closing quote"}},
      {"bad_deltas",
       {"3: /dt: \"dt\" is real seconds, more than 0 and at most 1, not 0",
        "4: /dt: \"dt\" is real seconds, more than 0 and at most 1, not 1.5",
        "6: /frame: another \"dt\" for frame 4 (the first is on line 5)",
        "7: /frame: out of order: \"frame\" 3 after \"frame\" 4 on line 5",
        "8: /t: \"dt\" lines give the frame they belong to, not a time"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    const std::string file = test::Fixture(std::string("app/") + c.fixture + ".input.jsonl");
    railshot::InputScript script;
    std::vector<engine::LoadError> errors;
    EXPECT_FALSE(script.Load(file, errors));
    std::vector<std::string> said;
    for (const auto& e : errors) said.push_back(e.ToString());
    std::vector<std::string> expected;
    for (const std::string& s : c.says) expected.push_back(file + ":" + s);
    EXPECT_EQ(said, expected);
  }
}

TEST(InputScript, TiesCommentsCarriageReturnsAndAByteOrderMarkAreFine) {
  test::TempFolder dir;
  test::WriteBytes(dir / "ok.jsonl",
                   "\xEF\xBB\xBF{ \"frame\": 2, \"click\": \"/A\" }\r\n"
                   "{ \"frame\": 2, \"call\": \"/A:Probe.Bump\", \"args\": [1] }  // the same frame\r\n"
                   "\r\n"
                   "  // a note\n"
                   "{ \"t\": 0.5, \"down\": [1, 2] }\n"
                   "{ \"frame\": 2, \"dt\": 0.25 }\n"
                   "{ \"t\": 0.5, \"up\": [1, 2] }");  // no newline at the end
  railshot::InputScript script;
  std::vector<engine::LoadError> errors;
  ASSERT_TRUE(script.Load(dir / "ok.jsonl", errors)) << errors.front().ToString();
  ASSERT_EQ(script.lines.size(), 4u);
  EXPECT_EQ(script.lines[0].kind, "click");
  EXPECT_EQ(script.lines[3].kind, "up");
  EXPECT_EQ(script.lines[3].line, 7);
  EXPECT_EQ(script.deltas, (std::map<uint64_t, double>{{2, 0.25}}));
}

TEST(InputScript, AReplaysDeltasAreUsedAsRecorded) {
  std::string out;
  ASSERT_EQ(RunCli(SimArgs({"--frames", "3", "--dt", "0.1", "--input",
                            test::Fixture("app/replay_deltas.input.jsonl")}),
                   &out),
            0)
      << out;
  EXPECT_NE(out.find("ran 3 frames: 0.7 s real"), std::string::npos) << out;  // not capped at 1/3 s
}

TEST(InputScript, ALineThatCannotBeAppliedIsReportedOnOneLine) {
  const std::string file = test::Fixture("app/click_missing.input.jsonl");
  std::string out;
  EXPECT_EQ(RunCli(SimArgs({"--frames", "3", "--input", file}), &out), 1);
  EXPECT_EQ(out, file + ":1: click \"/No\\nSuch\": no object at /No\\x0aSuch\n");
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

namespace stats {

// The last line of what a run printed, parsed when it is one JSON object.
engine::Json LastLine(const std::string& out) {
  std::string text = out;
  while (!text.empty() && text.back() == '\n') text.pop_back();
  const std::size_t start = text.rfind('\n');
  return engine::Json::parse(start == std::string::npos ? text : text.substr(start + 1), nullptr, false);
}

// A shipped scene run with the figures, its progress, settings and analytics kept in `run`; `options` go
// last.
std::vector<std::string> StatsArgs(const std::string& scene, int frames, const TempFolder& run,
                                   const std::vector<std::string>& options = {}) {
  std::vector<std::string> args = {"sim",
                                   scene,
                                   "--assets",
                                   test::AssetsDir(),
                                   "--frames",
                                   std::to_string(frames),
                                   "--stats",
                                   "--prefs",
                                   run / "prefs.json",
                                   "--settings",
                                   run / "settings.json",
                                   "--analytics",
                                   run / "analytics.jsonl"};
  args.insert(args.end(), options.begin(), options.end());
  return args;
}

TEST(SimStats, TheLastLineOfStandardOutputHoldsTheRunsFigures) {
  struct Case {
    const char* label;
    std::vector<std::string> options;
    int frames;  // frames the run lasts
    int loads;   // scenes it loads
  };
  const std::vector<Case> cases = {
      {"the loader and a level, with a win", {"--input", test::Fixture("app/win_level.input.jsonl")}, 55, 2},
      {"a shipped level alone", {}, 40, 1},
      {"with the trace on standard output", {"--trace", "-", "--watch", "/Player:transform.position"}, 30, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempFolder run;
    const std::vector<std::string> args = StatsArgs(c.loads == 1 ? "level1" : "0", c.frames, run, c.options);
    std::string out, err;
    ASSERT_EQ(RunCli(args, &out, &err), 0) << out << err;
    const engine::Json stats = LastLine(out);
    ASSERT_TRUE(stats.is_object()) << out.substr(out.size() > 400 ? out.size() - 400 : 0);
    std::vector<std::string> keys;
    for (const auto& [key, value] : stats.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"frames", "frame_us", "steady_allocs_per_frame",
                                              "allocs_per_frame", "load_ms", "first_frame_ms"}));
    EXPECT_EQ(stats["frames"], c.frames);
    const engine::Json& us = stats["frame_us"];
    EXPECT_GT(us["p50"].get<double>(), 0);
    EXPECT_LE(us["p50"].get<double>(), us["p99"].get<double>());
    EXPECT_LE(us["p99"].get<double>(), us["max"].get<double>());
    EXPECT_LE(us["mean"].get<double>(), us["max"].get<double>());
    ASSERT_EQ(stats["load_ms"].size(), static_cast<std::size_t>(c.loads));
    for (const engine::Json& ms : stats["load_ms"]) EXPECT_GT(ms.get<double>(), 0);
    // Loading a level makes objects: its frame is never a steady one, and allocates the most.
    EXPECT_GT(stats["allocs_per_frame"]["max"].get<uint64_t>(),
              stats["steady_allocs_per_frame"]["max"].get<uint64_t>());
    EXPECT_GT(stats["first_frame_ms"].get<double>(), stats["load_ms"][0].get<double>());
  }
}

// Under the address sanitizer every routine frame is its own allocation and malloc is counted too, so that
// build cannot show a steady frame at zero.
constexpr bool kSanitized = test::kAddressSanitized;

// The figures of a run that printed `out`, after checking that none of its steady frames allocated.
engine::Json ExpectSteadyFramesAllocatedNothing(const std::string& out) {
  const engine::Json stats = LastLine(out);
  if (!stats.is_object()) {
    ADD_FAILURE() << "no figures: " << out.substr(out.size() > 400 ? out.size() - 400 : 0);
    return stats;
  }
  const engine::Json& steady = stats["steady_allocs_per_frame"];
  if (!steady["max"].is_number()) {
    ADD_FAILURE() << "no steady frame: " << stats.dump();
  } else if (!kSanitized) {
    EXPECT_EQ(steady["max"].get<uint64_t>(), 0u) << stats.dump();
  }
  return stats;
}

// Watches of fields of kinds other than numbers, sampled after every frame: a component reference, a list
// of records, text, an enum, a computed string, a record of a list and a reference, a list of bindings.
std::vector<std::string> FieldWatches() {
  return {"--watch", "/Player:PathMover.path",
          "--watch", "/Path:Path.segments",
          "--watch", "/UI/MenuPanel/Title:UI.Text.text",
          "--watch", "/Path/P2:PathPoint.nextPointType",
          "--watch", "/Player/Body/Figure:Animator.state",
          "--watch", "/Sound:SoundManager._shootSound",
          "--watch", "/UI/MenuPanel/StartButton:UI.Button.onClick"};
}

// A frame's allocations count those of the watch sampling after it (and only a steady frame's count as
// steady), while its time is the frame's own.
TEST(RunStats, AFramesAllocationsIncludeTheSamplingAfterIt) {
  railshot::RunStats stats(3);
  std::vector<std::unique_ptr<int>> kept;  // kept, so that no allocation can be left out by the compiler
  kept.reserve(8);
  const auto allocate = [&kept](int n) {
    for (int i = 0; i < n; ++i) kept.push_back(std::make_unique<int>(i));
  };
  stats.BeginFrame();
  stats.EndFrame(false, true);
  stats.EndSampling();
  stats.BeginFrame();
  allocate(1);
  stats.EndFrame(false, true);
  allocate(2);
  stats.EndSampling();
  stats.BeginFrame();
  stats.EndFrame(true, false);
  allocate(4);
  stats.EndSampling();
  stats.EndSampling();  // twice: nothing more is counted
  const engine::Json figures = engine::Json::parse(stats.ToJson());
  EXPECT_EQ(figures["frames"], 3);
  if (!kSanitized) {
    EXPECT_EQ(figures["steady_allocs_per_frame"]["max"], 3) << figures.dump();
    EXPECT_EQ(figures["steady_allocs_per_frame"]["mean"], 1.5) << figures.dump();
    EXPECT_EQ(figures["allocs_per_frame"]["max"], 4) << figures.dump();
    EXPECT_EQ(figures["allocs_per_frame"]["mean"], 2.333) << figures.dump();
  } else {
    EXPECT_GE(figures["steady_allocs_per_frame"]["max"].get<uint64_t>(), 3u) << figures.dump();
    EXPECT_GE(figures["allocs_per_frame"]["max"].get<uint64_t>(), 4u) << figures.dump();
  }
}

// A shipped level waiting at its start screen runs its figures, animators, IK and trails every frame:
// once the level is loaded none of that may allocate, with the trace written or not, nor may the sampling
// of watched fields of any kind after each frame.
TEST(SimStats, AShippedLevelsSteadyFramesAllocateNothing) {
  for (const char* level : {"level1", "level2"}) {
    for (const bool traced : {false, true}) {
      SCOPED_TRACE(std::string(level) + (traced ? " with the trace" : " without the trace"));
      TempFolder run;
      std::vector<std::string> traceOptions = {"--trace", run / "trace.jsonl", "--watch", "time.scale"};
      const std::vector<std::string> fields = FieldWatches();
      traceOptions.insert(traceOptions.end(), fields.begin(), fields.end());
      const std::vector<std::string> args =
          StatsArgs(level, 300, run, traced ? traceOptions : std::vector<std::string>{});
      std::string out, err;
      ASSERT_EQ(RunCli(args, &out, &err), 0) << out << err;
      // Only the loading frame is left out: every other frame is a steady one.
      const engine::Json stats = ExpectSteadyFramesAllocatedNothing(out);
      ASSERT_TRUE(stats.is_object());
      EXPECT_GT(stats["allocs_per_frame"]["max"].get<uint64_t>(), 0u);
      if (traced) {
        // Every frame's watches were written, the reference as the path it names.
        const std::vector<std::string> lines = test::ReadLines(run / "trace.jsonl");
        EXPECT_GE(lines.size(), 300u * 8u);
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const std::string& l) {
                                  return l.find(R"("watch":"/Player:PathMover.path","v":"/Path"})") != l.npos;
                                }),
                  300);
      }
    }
  }
}

// The levels played: the autoplayer taps from the start screen through both encounters to the win, from a
// fresh progress file (the tutorial, which stops time) and from saved progress 2 (slow motion). Encounters
// start and end, screens open and close, effects play, bullets and shards go, progress is saved and the
// analytics are sent: no frame that loads no scene and makes no object may allocate, also while the trace is
// written with watches of each kind (a field, a transform, the clock, a static event, the mixer, and fields
// of kinds other than numbers) alongside.
TEST(SimStats, PlayedLevelsSteadyFramesAllocateNothing) {
  struct Case {
    const char* level;
    const char* progress;  // the prefs file's text; null for none
    int frames;            // past the win
    bool traced;           // with --trace and watches
  };
  const Case cases[] = {
      {"level1", nullptr, 1060, false}, {"level1", R"({"level": 2})", 1060, false},
      {"level2", nullptr, 1560, false}, {"level2", R"({"level": 2})", 1560, false},
      {"level1", nullptr, 1060, true},  {"level1", R"({"level": 2})", 1060, true},
      {"level2", nullptr, 1560, true},  {"level2", R"({"level": 2})", 1560, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.level) + (c.progress ? " from saved progress 2" : " from a fresh file") +
                 (c.traced ? ", traced" : ""));
    TempFolder run;
    if (c.progress) test::WriteBytes(run / "prefs.json", c.progress);
    std::vector<std::string> options = {"--autoplay", "--input", test::Fixture("app/start.input.jsonl")};
    if (c.traced) {
      options.insert(options.end(),
                     {"--trace", run / "trace.jsonl", "--watch", "/Player:PathMover._distance", "--watch",
                      "/Player:transform.position", "--watch", "time.scale", "--watch",
                      "event:Game.OnStartGameAction", "--watch", "audio.MusicLowCutoff"});
      const std::vector<std::string> fields = FieldWatches();
      options.insert(options.end(), fields.begin(), fields.end());
    }
    const std::vector<std::string> args = StatsArgs(c.level, c.frames, run, options);
    std::string out, err;
    ASSERT_EQ(RunCli(args, &out, &err), 0) << out << err;
    // The run played the level through: both encounters, the tutorial only from the fresh file, the win.
    std::smatch ended;
    ASSERT_TRUE(std::regex_search(out, ended, std::regex(R"(encounter\.end x(\d+))"))) << out;
    EXPECT_GE(std::stoi(ended[1]), 2) << out;
    EXPECT_NE(out.find("game.win x1"), std::string::npos) << out;
    EXPECT_EQ(out.find("tutorial.start") != std::string::npos, c.progress == nullptr) << out;
    EXPECT_EQ(AnalyticsEvents(test::ReadBytes(run / "analytics.jsonl")),
              (std::vector<std::string>{"level_start", "level_finish"}));
    ExpectSteadyFramesAllocatedNothing(out);
    if (c.traced) {
      // The trace was written through: the win's event and every frame's watches.
      const std::vector<std::string> lines = test::ReadLines(run / "trace.jsonl");
      EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                              [](const std::string& l) { return l.find(R"("ev":"game.win")") != l.npos; }),
                1);
      EXPECT_GE(lines.size(), 12u * static_cast<std::size_t>(c.frames));
    }
  }
}

TEST(SimStats, WithoutTheOptionNothingIsAddedAndARefusedRunStillEndsWithTheFigures) {
  std::string out;
  ASSERT_EQ(RunCli(SimArgs({"--frames", "3"}), &out), 0) << out;
  EXPECT_FALSE(LastLine(out).is_object()) << out;
  EXPECT_EQ(out.find("frame_us"), std::string::npos);

  // A scene that cannot load: the problems, then figures of the frame that tried.
  ASSERT_EQ(
      RunCli({"sim", test::Fixture("loader/bad_enum.json"), "--assets", test::Fixture("assets"), "--stats"},
             &out),
      1);
  const engine::Json stats = LastLine(out);
  ASSERT_TRUE(stats.is_object()) << out;
  EXPECT_EQ(stats["frames"], 1);
  EXPECT_NE(out.find("expected one of {calm, wild}"), std::string::npos) << out;
}

}  // namespace stats
