// Watches sampled while a shipped level plays: each sample writes one line per watch, and once the trace's
// buffers have grown a sample allocates nothing, of the usual kinds (numbers, transforms, the clock, events,
// the mixer) and of fields of every other kind, whose lines read as their fields' Json would.
#include "engine/scene/watch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/allocation_counter.h"
#include "engine/core/file_io.h"
#include "engine/core/trace.h"
#include "engine/core/world.h"
#include "support/command_line.h"
#include "support/temp_folder.h"
#include "support/test_world.h"

namespace {

TEST(Watch, SamplesOfTheUsualKindsAllocateNothing) {
  test::TestWorld w;
  ASSERT_TRUE(w.Load("level1")) << w.Errors();
  test::TempFolder tmp;
  engine::OutputFile file;
  std::string error;
  ASSERT_TRUE(file.Open(tmp / "trace.jsonl", error)) << error;
  w->trace().SetOutputFile(&file);
  const std::vector<std::string> names = {
      "/Player:PathMover._distance",  "/Player:transform.position", "time.scale",
      "event:Game.OnStartGameAction", "audio.MusicLowCutoff",
      "/Nobody:transform.position",  // an object that is not there: null
  };
  engine::Watcher watcher;
  for (const std::string& name : names) ASSERT_EQ(watcher.Add(name), "") << name;

  constexpr int kWarm = 3;
  constexpr int kSamples = 60;
  for (int i = 0; i < kWarm; ++i) {
    w.Step();
    watcher.Sample(w.world());
  }
  uint64_t allocations = 0;
  for (int i = 0; i < kSamples; ++i) {
    w.Step();
    const uint64_t before = railshot::AllocationsOnThisThread();
    watcher.Sample(w.world());
    allocations += railshot::AllocationsOnThisThread() - before;
  }
  EXPECT_EQ(allocations, 0u);

  w->trace().SetOutputFile(nullptr);
  ASSERT_TRUE(file.Close());
  const std::vector<std::string> lines = test::ReadLines(tmp / "trace.jsonl");
  const auto watched = std::count_if(lines.begin(), lines.end(),
                                     [](const std::string& l) { return l.find(R"("watch":)") != l.npos; });
  EXPECT_EQ(watched, static_cast<std::ptrdiff_t>(names.size()) * (kWarm + kSamples));
  EXPECT_NE(lines.back().find(R"("watch":"/Nobody:transform.position","v":null)"), std::string::npos)
      << lines.back();
}

// A watched field and how its value begins as written (the whole value, where it is known and short).
struct WatchedField {
  const char* name;
  const char* value;
};

// Fields of a shipped level, of every kind it holds.
const WatchedField kLevelFields[] = {
    {"/Player:PathMover.path", R"("/Path")"},        // a component reference, through a derived mover
    {"/Player:PathMover._distanceToNextPoint", ""},  // read through a getter
    {"/Player:PathMover.curPoint", "0"},
    {"/Path:Path.segments", R"([{"id":0,"position":[0.0,14.0,0.0],"distance":0.0},{"id":0,)"},
    {"/Path/P1:PathPoint.segments", R"([{"t":)"},
    {"/Path/P2:PathPoint.nextPointType", R"("flat")"},
    {"/Path/P1:PathPoint.nextControlPoint", R"("/Path/P1/)"},         // a transform reference
    {"/Player/Body:PlayerInertia._inertiaRotation", "["},             // a rotation, as Euler degrees
    {"/Player/Body/Figure:Animator.controller", R"("anim/player")"},  // an asset reference
    {"/Player/Body/Figure:Animator.state", R"(")"},                   // a computed string
    {"/Player/Body/Figure:Rigidbody.velocity", "[0.0,0.0,0.0]"},      // a computed vector
    {"/Player/Body/LeftHandAim:AimIK.bones", R"(["/Player/Body/Figure/)"},
    {"/Player/Body/LeftHandAim:AimIK.axis", "[0.0,-1.0,0.0]"},
    {"/CameraRig:PlayerCam._floatingCurve", R"({"keys":[[)"},
    {"/CameraRig:PlayerCam._floatingScale", "["},
    {"/CameraRig:PlayerCam._menuViewTarget", R"("/Player/MenuViewTarget")"},
    {"/Player:Player._shootLayers", "["},
    {"/Player:PlayerWeaponController._bulletTemplate", R"("weapons/bullet")"},
    {"/Sound:SoundManager._shootSound", R"({"_clips":[")"},
    {"/UI:UIController._gamePanel", R"("/UI/GamePanel")"},  // an object reference
    {"/UI/MenuPanel/StartButton:UI.Button.onClick", R"([{"call":"../..:UIController.OnStart_BtnClick"}])"},
    {"/UI/MenuPanel/Title:UI.Text.text", R"("RAILSHOT")"},
    {"/UI/MenuPanel/DebugLevelSelect:UI.Dropdown.onValueChanged", "[]"},
    {"/Sun:Light.color", "[1.0,0.84,0.64,1.0]"},
    {"/Nobody:PathMover.path", "null"},  // no such object
};

// The kinds a shipped level holds only plainly, from the fixture beside this test.
const WatchedField kFixtureFields[] = {
    {"/Canvas/Label:UI.Text.text", "\"caf\u00e9 \\\"on\\\" \\\\ the\\n\\troof \\u0001 \u2713 \U0001F3AF\""},
    {"/Canvas/Label:UI.Text.color", "[0.1,0.2,0.3,0.4]"},
    {"/Canvas/Label:UI.Rect.anchoredPosition", "[12.5,-0.1]"},
    {"/Canvas/Button:UI.Button.onClick",
     R"([{"call":"/Canvas/Label:UI.Text.SetText","args":["hit"]},{"call":"/Canvas/Label:UI.Text.SetText","args":[""]}])"},
    {"/Crate:MeshRenderer.material", R"({"_Color":[1.0,0.5,0.25,1.0],"_Glossiness":0.3})"},  // inline
    {"/Crate:ChangeMaterialProperty._changeFloats", R"([{"_floatName":"_Glossiness","_floatValue":0.7}])"},
    {"/Crate:ChangeMaterialProperty._changeTextures",
     R"([{"_textureName":"_MainTex","_texture":[1,1]},{"_textureName":"_DetailTex","_texture":null}])"},
    // The override block: colours, numbers and textures under one object.
    {"/Crate:ChangeMaterialProperty._property",
     R"({"_Color":[0.2,0.4,0.6,1.0],"_Glossiness":0.7,"_MainTex":[1,1]})"},
    {"/Crate:ChangeMaterialProperty._renderer", "null"},  // a reference to nothing
    {"/Sparks:ParticleSystem.bursts", R"([{"time":0.1,"count":3},{"time":0.35,"count":12}])"},
    {"/Sparks:ParticleSystem.material", R"("materials/ground")"},
    {"/Sparks:ParticleSystem.startColor", "[1.0,1.0,1.0,1.0]"},
    {"/Canvas:Animator.controller", "null"},  // no such component
};

// The line that `line` (a watch's) would be with its value alone.
std::string ValueOf(const std::string& line) {
  const std::size_t at = line.find(R"(,"v":)");
  return at == std::string::npos ? std::string() : line.substr(at + 5, line.size() - at - 5 - 1);
}

// Writes every field's line twice in the same frame, through the watcher and as the Json its field's
// declaration builds, and checks that the two are the same text and the value is what the table says.
void ExpectLinesAsTheJsonWrote(test::TestWorld& w, const std::vector<WatchedField>& fields) {
  std::ostringstream out;
  w->trace().SetOutput(&out);
  for (const WatchedField& f : fields) {
    SCOPED_TRACE(f.name);
    engine::Watcher watcher;
    ASSERT_EQ(watcher.Add(f.name), "");
    out.str("");
    watcher.Sample(w.world());
    const std::string sampled = out.str();
    out.str("");
    w->trace().Watch(f.name, engine::Watcher::Read(w.world(), f.name));
    const std::string asJson = out.str();
    EXPECT_EQ(sampled, asJson);
    ASSERT_FALSE(sampled.empty());
    EXPECT_EQ(sampled.back(), '\n');
    const std::string value = ValueOf(sampled.substr(0, sampled.size() - 1));
    EXPECT_EQ(value.rfind(f.value, 0), 0u) << value;
    // The line is JSON, and its value is the field's Json.
    EXPECT_EQ(engine::Json::parse(sampled)["v"], engine::Watcher::Read(w.world(), f.name));
  }
  w->trace().SetOutput(nullptr);
}

// Samples `names` for a number of frames into a trace file; the allocations of the samples after the first.
uint64_t AllocationsOfLaterSamples(test::TestWorld& w, const std::vector<std::string>& names, int samples) {
  test::TempFolder tmp;
  engine::OutputFile file;
  std::string error;
  EXPECT_TRUE(file.Open(tmp / "trace.jsonl", error)) << error;
  w->trace().SetOutputFile(&file);
  engine::Watcher watcher;
  for (const std::string& name : names) EXPECT_EQ(watcher.Add(name), "") << name;
  w.Step();
  watcher.Sample(w.world());
  uint64_t allocations = 0;
  for (int i = 0; i < samples; ++i) {
    w.Step();
    const uint64_t before = railshot::AllocationsOnThisThread();
    watcher.Sample(w.world());
    allocations += railshot::AllocationsOnThisThread() - before;
  }
  w->trace().SetOutputFile(nullptr);
  EXPECT_TRUE(file.Close());
  const std::vector<std::string> lines = test::ReadLines(tmp / "trace.jsonl");
  EXPECT_EQ(lines.size(), names.size() * static_cast<std::size_t>(samples + 1));
  return allocations;
}

std::vector<std::string> NamesOf(const std::vector<WatchedField>& fields) {
  std::vector<std::string> names;
  names.reserve(fields.size());
  for (const WatchedField& f : fields) names.emplace_back(f.name);
  return names;
}

TEST(Watch, FieldsOfEveryKindAreWrittenAsTheirJsonWouldBe) {
  {
    SCOPED_TRACE("level1");
    test::TestWorld w;
    ASSERT_TRUE(w.Load("level1")) << w.Errors();
    w.Step(30);  // the character has run a little along the path
    ExpectLinesAsTheJsonWrote(w, {std::begin(kLevelFields), std::end(kLevelFields)});
  }
  {
    SCOPED_TRACE("fixture");
    test::TestWorld w;
    ASSERT_TRUE(w.Load(test::Fixture("watch/kinds.json"))) << w.Errors();
    w.Step(2);
    ExpectLinesAsTheJsonWrote(w, {std::begin(kFixtureFields), std::end(kFixtureFields)});
  }
}

TEST(Watch, SamplesOfFieldsOfEveryKindAllocateNothingAfterTheFirst) {
  {
    SCOPED_TRACE("level1");
    test::TestWorld w;
    ASSERT_TRUE(w.Load("level1")) << w.Errors();
    EXPECT_EQ(AllocationsOfLaterSamples(w, NamesOf({std::begin(kLevelFields), std::end(kLevelFields)}), 60),
              0u);
  }
  {
    SCOPED_TRACE("fixture");
    test::TestWorld w;
    ASSERT_TRUE(w.Load(test::Fixture("watch/kinds.json"))) << w.Errors();
    EXPECT_EQ(
        AllocationsOfLaterSamples(w, NamesOf({std::begin(kFixtureFields), std::end(kFixtureFields)}), 60),
        0u);
  }
}

}  // namespace
