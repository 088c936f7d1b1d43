// The command line and the headless runner: fields, check, sim with a trace and watched values, the files a
// run reads and writes, and input scripts.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio_ext.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "app/commands.h"
#include "app/input_script.h"
#include "app/sim_runner.h"
#include "engine/core/file_io.h"
#include "engine/core/json.h"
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
    ASSERT_EQ(result.errors.size(), 1u);
    EXPECT_EQ(result.errors[0].ToString().rfind("--dt: out of range (more than 0, at most 1): ", 0), 0u)
        << result.errors[0].ToString();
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
  ASSERT_EQ(result.errors.size(), 1u);
  EXPECT_EQ(result.errors[0].ToString(), "--trace: cannot write the trace: " + trace + ": File too large");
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
      {"frames_out_of_order", {"4: out of order: \"frame\" 20 after \"frame\" 30 on line 3"}},
      {"t_out_of_order", {"7: out of order: \"t\" 0.75 after \"t\" 1.5 on line 5"}},
      {"syntax_error",
       {"2:49: syntax error while parsing object separator - unexpected string literal; expected ':'",
        "3:46: syntax error while parsing object key - unexpected '}'; expected string literal",
        "4:52: syntax error while parsing value - invalid string: missing closing quote"}},
      {"bad_deltas",
       {"3: \"dt\" is real seconds, more than 0 and at most 1, not 0",
        "4: \"dt\" is real seconds, more than 0 and at most 1, not 1.5",
        "6: another \"dt\" for frame 4 (the first is on line 5)",
        "7: out of order: \"frame\" 3 after \"frame\" 4 on line 5",
        "8: \"dt\" lines give the frame they belong to, not a time"}},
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

}  // namespace
