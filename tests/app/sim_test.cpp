// The command line and the headless runner: fields, check, sim with a trace and watched values.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/commands.h"
#include "app/sim_runner.h"
#include "engine/core/json.h"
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

}  // namespace
