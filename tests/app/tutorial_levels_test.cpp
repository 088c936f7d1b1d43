// The two tutorial levels played headless by the autoplayer from the start button to the win, for each saved
// level: on the first level (saved 0) the shoot points of both encounters, the tutorial ending with the tap
// on the second; on the second level (saved 1) the first encounter's point, the tutorial ending with that
// encounter; from the third level on (the levels played again) no tutorial at all. Each point sounds the tip
// and each tap on it is one forced shot; time stops in the tutorial's encounters and only slows in the
// others.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "support/command_line.h"
#include "support/temp_folder.h"
#include "support/test_world.h"

namespace {

using engine::Json;

struct Course {
  const char* scene;
  int saved;  // the saved level: levels won so far
  int frames;
  std::vector<std::string> points;  // the targets the shoot points go over, in order
  enum class End { none, secondTap, firstEncounter } end;
};

std::string Chest(const std::string& enemy) { return enemy + "/Model/Pelvis/Spine/Chest"; }

class TutorialLevels : public ::testing::TestWithParam<Course> {};

TEST_P(TutorialLevels, FollowTheCourseOfTheirSavedLevel) {
  const Course c = GetParam();
  const test::TempFolder dir;
  const std::string prefs = dir.Path() + "/prefs.json";
  std::ofstream(prefs) << "{ \"level\": " << c.saved << " }\n";
  const std::string trace = dir.Path() + "/run.trace.jsonl";
  std::string out, err;
  ASSERT_EQ(test::RunCli({"sim", c.scene, "--autoplay", "--frames", std::to_string(c.frames), "--input",
                          test::Fixture("game/start.input.jsonl"), "--trace", trace, "--watch", "time.scale",
                          "--prefs", prefs, "--settings", dir.Path() + "/settings.json", "--analytics",
                          dir.Path() + "/a.jsonl"},
                         &out, &err),
            0)
      << out << err;

  std::vector<Json> events;
  std::vector<std::pair<uint64_t, float>> scale;  // frame, time scale after it
  for (const Json& line : test::ReadJsonLines(trace)) {
    if (line.contains("ev")) events.push_back(line);
    if (line.value("watch", "") == "time.scale") scale.emplace_back(line["frame"], line["v"].get<float>());
  }
  auto of = [&](const std::string& name) {
    std::vector<Json> found;
    for (const Json& e : events)
      if (e["ev"] == name) found.push_back(e);
    return found;
  };
  auto framesOf = [&](const std::string& name) {
    std::vector<uint64_t> frames;
    for (const Json& e : of(name)) frames.push_back(e["frame"]);
    return frames;
  };

  const bool runs = c.saved <= 1;
  EXPECT_EQ(of("game.win").size(), 1u);
  EXPECT_EQ(of("tutorial.start").size(), runs ? 1u : 0u);

  // The shoot points, each over its target, each with the tip in the frame it shows.
  std::vector<std::string> targets;
  std::vector<uint64_t> tips;
  for (const Json& tip : of("sound.play"))
    if (tip["sound"] == "tip") tips.push_back(tip["frame"]);
  for (const Json& p : of("tutorial.point")) {
    targets.push_back(p["target"]);
    EXPECT_TRUE(p["screen"].is_array()) << p.dump();
    EXPECT_NE(std::find(tips.begin(), tips.end(), p["frame"].get<uint64_t>()), tips.end()) << p.dump();
  }
  EXPECT_EQ(targets, c.points);
  EXPECT_EQ(tips.size(), c.points.size());

  // Each shoot point is tapped once, and each tap on it fires exactly one forced shot in that frame.
  std::vector<uint64_t> pointTaps;
  for (const Json& tap : of("autoplay.tap"))
    if (tap.contains("shootPoint")) pointTaps.push_back(tap["frame"]);
  EXPECT_EQ(pointTaps.size(), c.points.size());
  for (uint64_t frame : pointTaps) {
    int shots = 0;
    for (const Json& shot : of("shot")) {
      if (shot["frame"] != frame) continue;
      ++shots;
      EXPECT_TRUE(shot["forced"].get<bool>());
    }
    EXPECT_EQ(shots, 1) << "frame " << frame;
  }

  // Where the tutorial ends.
  const std::vector<uint64_t> ends = framesOf("tutorial.end");
  const std::vector<uint64_t> encounterStarts = framesOf("encounter.start");
  const std::vector<uint64_t> encounterEnds = framesOf("encounter.end");
  ASSERT_FALSE(encounterStarts.empty());
  ASSERT_EQ(encounterStarts.size(), encounterEnds.size());
  uint64_t end = 0;  // the frame the tutorial ended in; 0 without one
  switch (c.end) {
    case Course::End::none:
      EXPECT_TRUE(ends.empty());
      break;
    case Course::End::secondTap:
      ASSERT_EQ(ends.size(), 1u);
      ASSERT_EQ(pointTaps.size(), 2u);
      EXPECT_EQ(ends[0], pointTaps[1]);
      end = ends[0];
      break;
    case Course::End::firstEncounter:
      ASSERT_EQ(ends.size(), 1u);
      EXPECT_EQ(ends[0], encounterEnds[0]);
      end = ends[0];
      break;
  }

  // Time: an encounter that starts while the tutorial runs stops it (exactly 0); once the tutorial is over,
  // encounters only slow it to 0.2.
  for (std::size_t i = 0; i < encounterStarts.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "encounter " << i + 1);
    float lowest = 1;
    for (const auto& [frame, s] : scale) {
      if (frame >= encounterStarts[i] && frame <= encounterEnds[i]) lowest = std::min(lowest, s);
    }
    EXPECT_EQ(lowest, encounterStarts[i] < end ? 0.0f : 0.2f);
  }
  // Once the tutorial is over and time runs at 0.2 or faster again, it never sinks below that.
  bool risen = false;
  for (const auto& [frame, s] : scale) {
    if (frame <= end) continue;
    risen = risen || s >= 0.2f;
    if (risen) {
      EXPECT_GE(s, 0.2f) << "frame " << frame << ", after the tutorial";
    }
  }
}

const Course kCourses[] = {
    {"level1", 0, 4000, {Chest("/Enemy1"), Chest("/Enemy2a")}, Course::End::secondTap},
    {"level2", 1, 6000, {Chest("/Enemy1a")}, Course::End::firstEncounter},
    {"level1", 2, 4000, {}, Course::End::none},
    {"level2", 3, 6000, {}, Course::End::none},
};

INSTANTIATE_TEST_SUITE_P(Shipped, TutorialLevels, ::testing::ValuesIn(kCourses),
                         [](const ::testing::TestParamInfo<Course>& p) {
                           return std::string(p.param.scene) + "_saved" + std::to_string(p.param.saved);
                         });

}  // namespace
