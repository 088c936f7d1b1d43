// The asset reader and every kind of file read through it: unknown keys, values of the wrong type and
// missing keys, each reported with the file and its JSON path (and the line, in an input script).
#include "engine/scene/asset_reader.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/input_script.h"
#include "engine/anim/animation_clip.h"
#include "engine/anim/animator_controller.h"
#include "engine/render/material.h"
#include "engine/scene/loader.h"
#include "engine/scene/scene_list.h"
#include "support/test_world.h"

namespace {

// Checks the reader at two levels. The first test runs a table of damaged files, one or more for
// each kind, through the real entry points, each wrapped as a `Reading` so that one loop can
// compare the errors with the wanted list. The later tests hold a `Collected`, which ties a reader
// to its own error list, and read small JSON texts through a `JsonObjectReader`. That reader's
// scope closes before the lines are compared, because unknown keys are reported only when the
// reading ends.
std::string Describe(const std::vector<engine::LoadError>& errors) {
  std::string s;
  for (const auto& e : errors) s += "  " + e.ToString() + "\n";
  return s;
}

// One expected error. A missing key is mostly wanted at the path of the object that lacks it, as
// in "/tracks/1" for a track without "property"; a wrong value or an unknown key is wanted at the
// key itself.
struct Want {
  std::string jsonPath;
  std::string message;  // a part of the message
  // Stays 0 for the plain JSON files, and the loop compares it all the same: an error of theirs
  // that suddenly carried a line would fail.
  int line = 0;
};

using Reading = std::function<void(const std::string& file, std::vector<engine::LoadError>& errors)>;

// The returned function keeps a reference to `kind`, not a copy, so it may only be given a kind
// that outlives the table, as those returned by the Kind() functions do.
Reading AsAsset(const engine::AssetKind& kind) {
  return [&kind](const std::string& file, std::vector<engine::LoadError>& errors) {
    // Must still be null afterwards: a broken file of the right kind is refused for its own
    // problems, not taken for a file of another kind.
    const engine::AssetKind* other = nullptr;
    EXPECT_EQ(engine::LoadAssetFile(file, kind, errors, &other), nullptr);
    EXPECT_EQ(other, nullptr);
  };
}

TEST(AssetReaderKinds, EveryKindReportsUnknownKeysWrongTypesAndMissingKeysWhereTheyAre) {
  test::TestWorld w(1.0 / 60.0, test::Fixture("assets"));
  const Reading scene = [&w](const std::string& file, std::vector<engine::LoadError>& errors) {
    EXPECT_FALSE(w->Loader().Check(file, errors));
  };
  // The loader counts only files below the templates folder as templates, and these fixtures lie
  // under reader/, so the template reading is asked for by its own call.
  const Reading tpl = [&w](const std::string& file, std::vector<engine::LoadError>& errors) {
    EXPECT_FALSE(w->Loader().CheckTemplateFile(file, errors));
  };
  const Reading sceneList = [](const std::string& file, std::vector<engine::LoadError>& errors) {
    EXPECT_FALSE(engine::SceneList().LoadFile(file, errors));
  };
  // A fresh table knows just "Default". Finding the same after a refused load shows that no name
  // from the bad file was kept.
  const Reading layers = [](const std::string& file, std::vector<engine::LoadError>& errors) {
    engine::LayerTable table;
    EXPECT_FALSE(table.LoadFile(file, errors));
    EXPECT_EQ(table.Names(), std::vector<std::string>{"Default"}) << "a bad table names nothing";
  };
  const Reading input = [](const std::string& file, std::vector<engine::LoadError>& errors) {
    EXPECT_FALSE(railshot::InputScript().Load(file, errors));
  };
  struct Case {
    const char* file;
    Reading read;
    std::vector<Want> want;  // in the order reported, all in the file itself
  };
  // The order within a case matters, since errors are compared by index. It follows each kind's
  // own reading: a template's unknown "/name" comes before its objects' problems, while a clip's
  // unknown "/speed" comes after those of its tracks and events.
  const Case cases[] = {
      {"scene_keys.json",
       scene,
       {{"/camera", "unknown key \"camera\""},
        {"/objects/0/colour", "unknown key \"colour\""},
        {"/objects/0/position", "expected a vector [x, y, z], got \"up\""},
        {"/objects/1/name", "every object needs a non-empty \"name\""}}},
      {"scene_no_objects.json",
       scene,
       {{"", "a scene file needs \"objects\""}, {"/object", "unknown key \"object\""}}},
      {"template_keys.json",
       tpl,
       {{"/name", "unknown key \"name\""},
        {"/objects/0/colour", "unknown key \"colour\""},
        {"/objects/0/tag", "expected a string, got 5"},
        {"/objects/0/scale", "expected a vector [x, y, z], got [1,1]"}}},
      {"template_no_objects.json",
       tpl,
       {{"", "a template file needs \"objects\""}, {"/root", "unknown key \"root\""}}},
      {"material_types.json",
       AsAsset(engine::Material::Kind()),
       {{"/_Color", "a material property is a colour [r, g, b, a] or a number, got [1,0,0]"},
        {"/_Shininess", "a material property is a colour [r, g, b, a] or a number, got \"high\""}}},
      {"clip_keys.json",
       AsAsset(engine::AnimationClip::Kind()),
       {{"/loop", "expected true or false, got 1"},
        {"/tracks/0/ease", "unknown key \"ease\""},
        {"/tracks/1", "a track needs \"property\""},
        {"/events/0", "an event needs \"time\""},
        {"/length", "expected a number, got \"long\""},
        {"/speed", "unknown key \"speed\""}}},
      {"controller_keys.json",
       AsAsset(engine::AnimatorController::Kind()),
       {{"/states/Idle/clip", "expected a string, got 3"},
        {"/states/Idle/blend", "unknown key \"blend\""},
        {"/transitions/0", "a transition needs \"to\""},
        {"/layers", "unknown key \"layers\""}}},
      {"override_keys.json",
       AsAsset(engine::AnimatorOverride::Kind()),
       {{"/controller", "expected a string, got 7"}, {"/speed", "unknown key \"speed\""}}},
      {"override_no_controller.json",
       AsAsset(engine::AnimatorOverride::Kind()),
       {{"", "an override needs \"controller\""}}},
      {"scenes_keys.json",
       sceneList,
       {{"/scenes/1", "expected a scene name (a file under scenes/ without .json), got 5"},
        {"/levels", "unknown key \"levels\""}}},
      {"scenes_no_list.json",
       sceneList,
       {{"", "the scene list needs \"scenes\""}, {"/names", "unknown key \"names\""}}},
      {"layers_keys.json",
       layers,
       {{"/masks", "unknown key \"masks\""}, {"/layers/1", "expected a string, got 3"}}},
      {"layers_no_list.json", layers, {{"", "a layer table needs \"layers\""}}},
      {"keys.input.jsonl",
       input,
       {{"/button", "unknown key \"button\"", 3},
        {"/frame", "\"frame\" is a whole number counting from 1, not \"two\"", 4},
        {"", "each line gives either \"frame\" or \"t\"", 5},
        {"/args", "unknown key \"args\"", 6}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string file = test::Fixture(std::string("reader/") + c.file);
    std::vector<engine::LoadError> errors;
    c.read(file, errors);
    // Guards the indexing of `want` below. A wrong count leaves the whole test, so the cases after
    // it do not run.
    ASSERT_EQ(errors.size(), c.want.size()) << Describe(errors);
    for (std::size_t i = 0; i < errors.size(); ++i) {
      const engine::LoadError& e = errors[i];
      EXPECT_EQ(e.file, file) << e.ToString();
      EXPECT_EQ(e.jsonPath, c.want[i].jsonPath) << e.ToString();
      EXPECT_NE(e.message.find(c.want[i].message), std::string::npos) << e.ToString();
      EXPECT_EQ(e.line, c.want[i].line) << e.ToString();
    }
  }
}

// ---- the reader itself ----

// A reader over the file "f.json" whose problems are collected.
struct Collected {
  // Must be declared before `file`, which is built with a reference to it and adds to it later.
  // Members are initialised in the order they are declared.
  std::vector<engine::LoadError> errors;
  engine::AssetReader file{"f.json", errors};

  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    for (const auto& e : errors) lines.push_back(e.ToString());
    return lines;
  }
};

TEST(AssetReader, KeysNeverAskedForAreUnknownOnceWhenTheReadingEnds) {
  // The keys stand in alphabetical order, so the expected lines are the same whether the parsed
  // object sorts its keys or keeps them as written.
  const engine::Json doc = engine::Json::parse(R"({ "a": 1, "b/c": 2, "d~": 3, "e": 4 })");
  Collected c;
  {
    engine::JsonObjectReader in(c.file, doc, "/x", "a thing");
    EXPECT_TRUE(in.Has("a"));
    EXPECT_TRUE(in.Has("e"));  // asking whether it is there does not make it known
    EXPECT_NE(in.Get("a"), nullptr);
    // Asking for an absent key with Get is no error; it just gives null.
    EXPECT_EQ(in.Get("nope"), nullptr);
    EXPECT_TRUE(c.errors.empty()) << "nothing is unknown before the reading ends";
    in.Finish();
    // A second Finish, and the end of the scope after it, must not report the three keys again.
    in.Finish();
  }
  // Keys are escaped in their paths as JSON pointers write them.
  EXPECT_EQ(c.Lines(), (std::vector<std::string>{"f.json: /x/b~1c: unknown key \"b/c\"",
                                                 "f.json: /x/d~0: unknown key \"d~\"",
                                                 "f.json: /x/e: unknown key \"e\""}));
}

TEST(AssetReader, AValueThatIsNoObjectIsReportedOnceAndHasNoKeys) {
  struct Case {
    std::string json;
    std::string said;
  };
  // In the long case the opening quote and 58 x's fill 59 bytes, and the first two-byte letter
  // takes bytes 60 and 61. The text kept ends after byte 59, so no half letter is printed.
  const Case cases[] = {
      {"[1, 2]", "f.json: /t: expected a track { \"curve\" }, got [1,2]"},
      {"null", "f.json: /t: expected a track { \"curve\" }, got null"},
      // A long value is cut short, between characters.
      {"\"" + std::string(58, 'x') + "\xC3\xA9\xC3\xA9\"",
       "f.json: /t: expected a track { \"curve\" }, got \"" + std::string(58, 'x') + "..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    const engine::Json doc = engine::Json::parse(c.json);
    Collected got;
    {
      engine::JsonObjectReader in(got.file, doc, "/t", "a track", "{ \"curve\" }");
      EXPECT_FALSE(in.IsObject());
      float length = 5;
      // True means that nothing was wrong with this key: an absent optional key passes and leaves
      // the default of 5. The same holds here, where the value has no keys at all.
      EXPECT_TRUE(in.Read("length", length));
      EXPECT_EQ(length, 5);
      EXPECT_EQ(in.Require("curve"), nullptr);  // no "a track needs" on top of "expected a track"
      // An empty list lets a caller loop over the members without asking IsObject first.
      EXPECT_TRUE(in.Members().empty());
    }
    // Compared after the reader is gone, so this also shows that ending the reading adds nothing
    // to the one complaint.
    EXPECT_EQ(got.Lines(), std::vector<std::string>{c.said});
  }
}

TEST(AssetReader, TypedValuesAndListsAreReportedAtTheirPaths) {
  const engine::Json doc =
      engine::Json::parse(R"({ "speed": "fast", "at": [1, "y", 3], "list": 4, "name": "n", "ok": [] })");
  Collected c;
  {
    engine::JsonObjectReader in(c.file, doc, "/s", "a state");
    float speed = 1;
    engine::Vec3 at{0};
    std::string name;
    // Unlike an absent key, a key with a value of the wrong type gives false.
    EXPECT_FALSE(in.Read("speed", speed));
    EXPECT_EQ(speed, 1) << "a bad value leaves the default";
    // The error names the entry, not the vector: "y" is entry 1, hence "/s/at/1".
    EXPECT_FALSE(in.Require("at", at));
    EXPECT_TRUE(in.Require("name", name));
    EXPECT_EQ(name, "n");
    EXPECT_FALSE(in.Require("clip", name));
    // Null stands for a wrong type as well as for a missing list; only the first is reported. An
    // empty list, as for "ok" below, is a list and gives a pointer.
    EXPECT_EQ(in.List("list"), nullptr);
    EXPECT_NE(in.List("ok"), nullptr);
    EXPECT_EQ(in.List("missing"), nullptr);
    // The second argument makes the list required, so its absence is reported at "/s", in the same
    // words as for a missing "clip".
    EXPECT_EQ(in.List("required", true), nullptr);
  }
  // Five lines in the order of the calls. None says "unknown key", so a key whose value was
  // refused still counts as asked for.
  EXPECT_EQ(c.Lines(), (std::vector<std::string>{
                           "f.json: /s/speed: expected a number, got \"fast\"",
                           "f.json: /s/at/1: expected a number, got \"y\"",
                           "f.json: /s: a state needs \"clip\"",
                           "f.json: /s/list: expected a list, got 4",
                           "f.json: /s: a state needs \"required\"",
                       }));
}

TEST(AssetReader, AFileOfValuesCannotNameSceneObjectsTemplatesOrOtherAssets) {
  const engine::Json doc = engine::Json::parse(R"({ "target": { "ref": "/A" }, "bullet": "bullet_player" })");
  Collected c;
  {
    engine::JsonObjectReader in(c.file, doc, "", "a thing");
    engine::Ref<engine::GameObject> target;
    engine::TemplateRef bullet;
    in.Read("target", target);  // a reference waits to be resolved: it is refused as it is put off
    // Refused at once, so the result can be checked here; the outcome for `target` shows only in
    // the collected errors.
    EXPECT_FALSE(in.Read("bullet", bullet));
  }
  // Asked of the file reader directly, with no object reader between, so the path "/m" is the
  // caller's and is reported as given.
  std::shared_ptr<const void> asset = c.file.ResolveAsset("materials/red", engine::Material::Kind(), "/m");
  EXPECT_EQ(asset, nullptr);
  EXPECT_FALSE(c.file.Ok());
  EXPECT_EQ(c.Lines(), (std::vector<std::string>{"f.json: /target: this file cannot refer to scene objects",
                                                 "f.json: /bullet: this file cannot name object templates",
                                                 "f.json: /m: this file cannot name material assets"}));
}

TEST(AssetReader, AnAssetOfAnotherKindIsToldAsSuchAndNotPickedApart) {
  // The clip file is sound: read as a material it is told to be a clip, with nothing reported for it.
  std::vector<engine::LoadError> errors;
  const engine::AssetKind* other = nullptr;
  // Null with an empty error list is not a plain failure: the caller has to look at `other` to
  // learn why nothing was loaded.
  EXPECT_EQ(engine::LoadAssetFile(test::Fixture("loader/assets/anim/blink.json"), engine::Material::Kind(),
                                  errors, &other),
            nullptr);
  // Kinds are told apart by address, which relies on Kind() returning the same object at every
  // call.
  EXPECT_EQ(other, &engine::AnimationClip::Kind());
  EXPECT_TRUE(errors.empty()) << Describe(errors);
  // Read as what it is, it loads.
  EXPECT_NE(engine::LoadAssetFile(test::Fixture("loader/assets/anim/blink.json"),
                                  engine::AnimationClip::Kind(), errors, &other),
            nullptr);
  // `other` still pointed at the clip kind from the first call, so null here shows that a
  // successful load clears it.
  EXPECT_EQ(other, nullptr);
  EXPECT_TRUE(errors.empty()) << Describe(errors);
}

}  // namespace
