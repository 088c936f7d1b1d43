// The scenes that used to pass the check and then crash, overflow or go NaN in play: each is now refused for
// its one fault, with the object, component and field named; the whole level they were cut from plays to a
// win; and the game's own scenes and templates pass.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/commands.h"
#include "app/sim_runner.h"
#include "engine/core/json.h"
#include "engine/scene/loader.h"
#include "support/temp_folder.h"
#include "support/test_world.h"

namespace {

// Feeds broken scene fixtures to the loader and compares the error it reports with a table row.
// Two tests walk the same table: one takes each row through Check and then Load, the other hands
// all the files to the check command in a single call and expects as many problems as there are
// rows. A new row therefore needs a fixture with exactly one fault. The other two tests leave the
// table alone: one simulates a sound level and reads its trace back, the other checks the asset
// folders.
struct Case {
  const char* file;  // under tests/fixtures/checks/
  // Path, component and field are compared whole. An empty string means the error must name none:
  // far_point.json blames the field position of /Path/P2 and no component.
  const char* objectPath;
  const char* component;
  const char* field;
  const char* message;  // a part of the message
};

// What the game would have done with each: see the head comment of each fixture.
const Case kCases[] = {
    {"no_game.json", "/Player", "Player", "",
     "the scene has no Game; Player needs one: reaching the end of the path wins the level and dying loses "
     "it (1 "
     "more component of this scene needs it too)"},
    {"inactive_game.json", "/UI", "UIController", "",
     "no Game of the scene is on an active object (/Game is inactive)"},
    {"no_ui_controller.json", "/Player", "Player", "", "the scene has no UIController; Player needs one"},
    {"no_hit_effect.json", "/UI/GamePanel/HealthBar", "UIHealth", "_hitEffect", "is required and not set"},
    {"no_action_controller.json", "/Path/P1", "Actions.Action", "",
     "the scene has no Actions.ActionController; Actions.Action needs one"},
    {"no_time_slower.json", "/Systems", "Actions.ActionController", "",
     "the scene has no TimeSlower; Actions.ActionController needs one"},
    {"no_game_camera.json", "/Player/CameraRig", "PlayerCam", "", "the rig needs its game camera"},
    {"inactive_game_camera.json", "/Player/CameraRig", "PlayerCam", "", "the rig needs its game camera"},
    {"lone_look_at_camera.json", "/Sign", "LookAtCamera", "", "the scene has no PlayerCam"},
    {"rig_without_character.json", "/CameraRig", "PlayerCam", "", "the scene has no Player"},
    {"huge_hp.json", "/Player", "Player", "_hp", "number out of range: 1e+30"},
    {"far_point.json", "/Path/P2", "", "position", "number out of range: 3e+38"},
    {"mover_on_child.json", "/Player", "Player", "", "needs a PlayerPathMover on its own object"},
    {"inactive_mover.json", "/Player", "Player", "", "needs a PlayerPathMover on its own object"},
    {"inactive_weapon.json", "/Player", "Player", "",
     "needs a PlayerWeaponController on its object or an active object below it"},
    {"mover_under_flat_parent.json", "/Flat/Runner", "PathMover", "",
     "its parent /Flat is scaled to [1.0,0.0,1.0]"},
};

std::string Fixture(const char* name) { return test::Fixture(std::string("checks/") + name); }

TEST(SceneChecks, EachScenePlayWouldBreakIsRefusedForItsOneFault) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.file);
    // A new world and an empty error list for each row, so nothing from one fixture counts against
    // the next.
    test::TestWorld w;
    std::vector<engine::LoadError> errors;
    EXPECT_FALSE(w->Loader().Check(Fixture(c.file), errors));
    std::string all;
    for (const auto& e : errors) all += "  " + e.ToString() + "\n";
    // Stops here on any other count, since errors[0] is read below; the joined text then shows
    // every error found.
    ASSERT_EQ(errors.size(), 1u) << all;
    const engine::LoadError& e = errors[0];
    EXPECT_EQ(e.file, Fixture(c.file));
    EXPECT_EQ(e.objectPath, c.objectPath) << e.ToString();
    EXPECT_EQ(e.component, c.component) << e.ToString();
    EXPECT_EQ(e.field, c.field) << e.ToString();
    EXPECT_NE(e.message.find(c.message), std::string::npos) << e.ToString();
    // Loading says the same and starts nothing.
    EXPECT_FALSE(w.Load(Fixture(c.file)));
    ASSERT_EQ(w->LoadErrors().size(), 1u) << w.Errors();
    // Compared with Check's whole message, not the table's excerpt, so the two ways in cannot
    // drift apart.
    EXPECT_EQ(w->LoadErrors()[0].message, e.message);
    EXPECT_EQ(w->Find("/Player"), nullptr);
  }
}

TEST(SceneChecks, TheCheckCommandRefusesThemAll) {
  std::vector<std::string> args = {"check"};
  for (const Case& c : kCases) args.push_back(Fixture(c.file));
  std::ostringstream out, err;
  EXPECT_EQ(railshot::RunCommandLine(args, out, err), 1);
  // One problem per file: the 16 rows must give "16 problems", and a second error in any fixture
  // would break the count.
  EXPECT_NE(out.str().find(std::to_string(std::size(kCases)) + " problems\n"), std::string::npos)
      << out.str();
}

TEST(SceneChecks, TheWholeLevelTheyWereCutFromPlaysToAWinWithFinitePlacements) {
  test::TempFolder dir;
  railshot::SimOptions o;
  o.scene = Fixture("complete.json");
  o.assetsDir = test::AssetsDir();
  // The sample count at the end of this test rests on this number and on the three watches below.
  o.frames = 600;
  o.inputFile = Fixture("complete.input.jsonl");
  o.prefsFile = dir / "prefs.json";
  o.analyticsFile = dir / "analytics.jsonl";
  o.traceFile = dir / "trace.jsonl";
  o.watches = {"/Player:transform.position", "/CameraRig:transform.position", "/CameraRig:transform.forward"};
  const railshot::SimResult r = railshot::RunSim(o);
  ASSERT_TRUE(r.ok) << (r.errors.empty() ? "" : r.errors[0].ToString());
  EXPECT_EQ(r.events.at("encounter.start"), 1u);
  EXPECT_GE(r.events.at("shot"), 2u);  // taps went through the rig's camera
  EXPECT_EQ(r.events.at("game.win"), 1u);

  std::ifstream in(o.traceFile);
  int samples = 0;
  for (std::string line; std::getline(in, line);) {
    const engine::Json j = engine::Json::parse(line);
    // The trace holds other lines too; only those with a "watch" key are samples.
    if (!j.contains("watch")) continue;
    ++samples;
    ASSERT_TRUE(j["v"].is_array()) << line;  // a NaN would be written as null
    for (const auto& x : j["v"]) ASSERT_TRUE(x.is_number() && std::isfinite(x.get<double>())) << line;
  }
  // 1800 samples, one per watch and frame. Without this count, a trace with no samples would pass
  // the loop above unchecked.
  EXPECT_EQ(samples, 3 * 600);
}

TEST(SceneChecks, TheGamesScenesAndTemplatesPass) {
  namespace fs = std::filesystem;
  test::TestWorld w;
  // Shared by all files and judged after the loop, so one run reports every faulty asset.
  std::vector<engine::LoadError> errors;
  int files = 0;
  for (const char* folder : {"scenes", "templates"}) {
    for (const auto& entry : fs::recursive_directory_iterator(test::AssetsDir() + "/" + folder)) {
      if (entry.path().extension() != ".json") continue;
      // The folder decides what a file must be: a template under templates, not one under scenes.
      // The std::string makes this compare text, not pointers.
      EXPECT_EQ(w->Loader().IsTemplateFile(entry.path().string()), std::string(folder) == "templates");
      w->Loader().Check(entry.path().string(), errors);
      ++files;
    }
  }
  std::string all;
  for (const auto& e : errors) all += "  " + e.ToString() + "\n";
  EXPECT_TRUE(errors.empty()) << all;
  // Keeps the test from passing when the folders hold next to nothing to check.
  EXPECT_GE(files, 5);
}

}  // namespace
