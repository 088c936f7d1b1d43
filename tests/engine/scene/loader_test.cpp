// The scene loader: every kind of malformed file is reported with file, JSON path, object path and field,
// nothing starts on a bad file, templates with overrides, and no crash on damaged input.
#include "engine/scene/loader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "app/commands.h"
#include "engine/render/material.h"
#include "engine/scene/json_source.h"
#include "engine/scene/scene_list.h"
#include "support/probe.h"
#include "support/temp_folder.h"
#include "support/test_world.h"

namespace {

struct Expected {
  std::string jsonPath;
  std::string objectPath;
  std::string field;
  std::string message;  // a part of the message
  int line = 0;         // checked when not 0
  int column = 0;
};

std::string Describe(const std::vector<engine::LoadError>& errors) {
  std::string s;
  for (const auto& e : errors) s += "  " + e.ToString() + "\n";
  return s;
}

// A message a terminal shows on one visible line: no control characters, no byte-order mark or line
// separator that would hide or move text, and the file it is about named first.
void ExpectOneLine(const engine::LoadError& e) {
  const std::string s = e.ToString();
  EXPECT_FALSE(e.file.empty()) << s;
  EXPECT_EQ(s.rfind(engine::PrintableText(e.file), 0), 0u) << s;
  for (unsigned char c : s) {
    EXPECT_TRUE(c >= 0x20 && c != 0x7F) << "control character " << int(c) << " in: " << s;
  }
  for (const char* hidden : {"\xEF\xBB\xBF", "\xE2\x80\xA8", "\xE2\x80\xA9"}) {
    EXPECT_EQ(s.find(hidden), std::string::npos) << s;
  }
}

class Loader : public ::testing::Test {
 protected:
  void SetUp() override { test::ProbeLog().clear(); }
  test::TestWorld w_{1.0 / 60.0, test::Fixture("assets")};
};

TEST_F(Loader, MalformedFilesReportEveryProblemWhereItIs) {
  struct Case {
    const char* file;
    std::vector<Expected> errors;
  };
  const std::vector<Case> cases = {
      {"bad_json.json", {{"", "", "", "syntax error"}}},
      {"unknown_component.json",
       {{"/objects/0/components/1/type", "/A", "", "unknown component type \"Nonesuch\""}}},
      {"unknown_field.json",
       {{"/objects/0/children/0/components/0/colour", "/A/B", "colour", "Probe has no field \"colour\""}}},
      {"wrong_type.json",
       {{"/objects/0/components/0/count", "/A", "count", "expected an integer, got 1.5"},
        {"/objects/0/components/0/speed", "/A", "speed", "expected a number, got \"fast\""},
        {"/objects/0/components/0/offset", "/A", "offset", "expected a vector [x, y, z], got [1,2]"}}},
      {"bad_enum.json",
       {{"/objects/0/components/0/mode", "/A", "mode", "expected one of {calm, wild}, got \"angry\""}}},
      {"dangling_ref.json",
       {{"/objects/0/components/0/target", "/A", "target", "no object at \"Missing\""},
        {"/objects/0/components/0/other", "/A", "other", "object /B has no Probe component"}}},
      {"runtime_field.json",
       {{"/objects/0/components/0/_ticks", "/A", "_ticks", "run-time state of Probe and cannot be set"}}},
      {"structure.json",
       {{"/objects/0/colour", "", "", "unknown key \"colour\""},
        {"/objects/1/name", "", "", "another object under the same parent is named \"A\""},
        {"/objects/2/name", "", "", "every object needs a non-empty \"name\""},
        {"/objects/3/layer", "/L", "layer", "unknown layer \"Nowhere\""}}},
      {"bad_template.json",
       {{"/objects/0/template", "", "", "template \"no_such_template\" cannot be used"},
        {"", "", "", "cannot read the file"},
        {"/objects/1/template", "", "", "template \"../secrets\" cannot be used"},
        {"", "", "", "bad template name \"../secrets\""}}},
      {"bad_instances.json",
       {{"/objects/0/set/Nowhere:Probe.label", "/P1", "", "the template has no object \"Nowhere\""},
        {"/objects/0/set/Probe.nonesuch", "/P1", "nonesuch", "Probe has no field \"nonesuch\""},
        {"/objects/0/set/Probe", "/P1", "", "expected \"CHILD_PATH:Type.field\""},
        {"/objects/0/set/Second:Probe._ticks", "/P1/Second", "_ticks", "cannot be set by scene data"},
        // In a template's own file, paths start at its one root object.
        {"/objects/0/components/0/count", "/B", "count", "expected an integer, got \"many\""},
        {"/objects/0/children/0/template", "/L", "", "template \"loop\" contains itself"}}},
      // The second of two equal keys is refused where it stands, not quietly taken over the first.
      {"duplicate_keys.json",
       {{"/objects/0/name", "", "", "the key \"name\" is given twice in this object", 4, 43},
        {"/objects/0/components/0/count", "", "", "the key \"count\" is given twice", 5, 54},
        {"/objects", "", "", "the key \"objects\" is given twice", 7, 3}}},
      {"bad_names.json",
       {{"/objects/0/name", "", "", "the object name \"a/b\" holds '/'"},
        {"/objects/1/name", "", "", "the object name \"x:y\" holds ':'"},
        {"/objects/2/name", "", "", "the object name \"#1\" holds '#'"},
        {"/objects/3/name", "", "", "the object name \"up..down\" holds \"..\""},
        {"/objects/4/name", "", "", "an object cannot be named \".\""},
        {"/objects/5/name", "", "", "the object name \"..\" holds \"..\""},
        {"/objects/6/name", "", "", "the object name \"tab\\there\" holds a control character"},
        {"/objects/7/name", "", "", "every object needs a non-empty \"name\""},
        // "Bone.001" is a sound name; a template instance cannot be renamed to a bad one either.
        {"/objects/9/name", "", "", "the object name \"p/q\" holds '/'"},
        {"/objects/10/children/0/name", "/Parent", "", "the object name \"c:d\" holds ':'"}}},
      // Of two roots, or two children of a wide parent, with one name, references take the first and look no
      // further: only the paths that the second one would answer are missing.
      {"first_of_a_name.json",
       {{"/objects/1/name", "", "", "another object under the same parent is named \"Target\""},
        {"/objects/2/children/6/name", "/Wide", "", "another object under the same parent is named \"S5\""},
        {"/objects/3/components/0/target", "/Holder", "target", "no object at \"/Target/Leaf\""},
        {"/objects/4/components/0/target", "/Reader", "target", "no object at \"/Wide/S5/Deep\""}}},
      // A number no double holds is a problem at its place in the text, not an exception's text.
      {"huge_number.json", {{"", "", "", "number out of range: 1e999", 3, 21}}},
      // Text from the file is escaped in messages: the type name's newline cannot split the line.
      {"control_chars.json",
       {{"/objects/0/components/0/type", "/A", "", "unknown component type \"Probe\\nTwo\""},
        {"/objects/0/components/1/co\u0001unt", "/A", "co\u0001unt", "Probe has no field \"co\\u0001unt\""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string file = test::Fixture(std::string("loader/") + c.file);
    std::vector<engine::LoadError> errors;
    EXPECT_FALSE(w_->Loader().Check(file, errors));
    ASSERT_EQ(errors.size(), c.errors.size()) << Describe(errors);
    for (std::size_t i = 0; i < errors.size(); ++i) {
      const engine::LoadError& e = errors[i];
      const Expected& x = c.errors[i];
      EXPECT_EQ(e.jsonPath, x.jsonPath) << e.ToString();
      EXPECT_EQ(e.objectPath, x.objectPath) << e.ToString();
      EXPECT_EQ(e.field, x.field) << e.ToString();
      EXPECT_NE(e.message.find(x.message), std::string::npos) << e.ToString();
      if (x.line != 0) {
        EXPECT_EQ(e.line, x.line) << e.ToString();
        EXPECT_EQ(e.column, x.column) << e.ToString();
      }
      ExpectOneLine(e);
      if (e.file.find("templates/") == std::string::npos) {
        EXPECT_EQ(e.file, file) << e.ToString();
      }
    }
  }
}

TEST_F(Loader, SyntaxErrorsCarryLineAndColumn) {
  std::vector<engine::LoadError> errors;
  w_->Loader().Check(test::Fixture("loader/bad_json.json"), errors);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].line, 3);
  EXPECT_EQ(errors[0].column, 33);  // just after "tru", where the literal went wrong
}

TEST_F(Loader, NothingStartsOnABadFile) {
  EXPECT_FALSE(w_.Load(test::Fixture("loader/dangling_ref.json")));
  EXPECT_TRUE(w_->Failed());
  EXPECT_TRUE(test::ProbeLog().empty());
  EXPECT_EQ(w_->ObjectCount(), 0u);
  EXPECT_EQ(test::Probe::OnStatic.Count(), 0u);
}

TEST_F(Loader, ValuesOfEveryKindArriveInTheirFields) {
  ASSERT_TRUE(w_.Load(test::Fixture("loader/good.json"))) << w_.Errors();
  engine::GameObject& a = w_.Get("/A");
  EXPECT_EQ(a.Tag(), "Player");
  EXPECT_EQ(a.Layer(), 8);
  EXPECT_TRUE(engine::ApproxEqual(a.transform().Position(), {1, 2, 3}));
  EXPECT_TRUE(engine::ApproxEqual(a.transform().Forward(), engine::kRight));
  EXPECT_TRUE(engine::ApproxEqual(a.transform().LossyScale(), {2, 2, 2}));
  auto* p = a.GetComponent<test::Probe>();
  EXPECT_EQ(p->label, "first");
  EXPECT_EQ(p->count, 3);
  EXPECT_FLOAT_EQ(p->speed, 2.5f);
  EXPECT_EQ(p->mode, test::ProbeMode::wild);
  EXPECT_EQ(p->target.Get(), &w_.Get("/A/Child").transform());
  EXPECT_EQ(p->other.Get(), w_.Get("/B").GetComponent<test::Probe>());
  ASSERT_EQ(p->friends.size(), 2u);
  EXPECT_EQ(p->friends[1].Get(), w_.Get("/A/Child").GetComponent<test::Probe>());
  EXPECT_FALSE(w_.Get("/B").GetComponent<test::Probe>()->logUpdates);
  // Fields not given keep their constructor defaults.
  EXPECT_FLOAT_EQ(w_.Get("/B").GetComponent<test::Probe>()->speed, 1.5f);
  // The child's world position follows the parent's rotation and scale.
  EXPECT_TRUE(engine::ApproxEqual(w_.Get("/A/Child").transform().Position(), {3, 2, 3}));
}

TEST_F(Loader, TemplateInstancesTakeTheirOverrides) {
  ASSERT_TRUE(w_.Load(test::Fixture("loader/instances.json"))) << w_.Errors();
  auto* root = w_.Get("/P1").GetComponent<test::Probe>();
  auto* second = w_.Get("/P1/Second").GetComponent<test::Probe>();
  EXPECT_EQ(root->label, "renamed");
  EXPECT_EQ(root->target.Get(), &w_.Get("/P1/Second").transform());  // template-relative reference
  EXPECT_EQ(second->count, 7);
  EXPECT_EQ(second->other.Get(), root);
  EXPECT_EQ(second->target.Get(), &w_.Get("/P2").transform());  // overridden with a scene reference
  EXPECT_TRUE(engine::ApproxEqual(w_.Get("/P1/Second").transform().Position(), {5, 1, 0}));
  EXPECT_FALSE(w_.Get("/P2").ActiveSelf());
  EXPECT_EQ(w_.Get("/P2/Second").GetComponent<test::Probe>()->count, 0);
}

TEST_F(Loader, AbsoluteReferencesTakeTheFilesFirstRootThenTheWorldsObjects) {
  ASSERT_TRUE(w_.Load(test::Fixture("loader/keeper.json"))) << w_.Errors();
  engine::GameObject& kept = w_.Get("/Keeper");
  w_->DontDestroyOnLoad(&kept);
  ASSERT_TRUE(w_.Load(test::Fixture("loader/names_the_keeper.json"))) << w_.Errors();
  ASSERT_EQ(&w_.Get("/Keeper"), &kept);
  const auto* user = w_.Get("/User").GetComponent<test::Probe>();
  ASSERT_NE(user, nullptr);
  ASSERT_NE(user->other.Get(), nullptr);
  EXPECT_EQ(user->other->label, "new");
  EXPECT_EQ(user->target.Get(), kept.transform().Find("Arm"));
}

TEST_F(Loader, ATemplatesAbsoluteReferencesNameItsOwnRootOrThePlacingScene) {
  // Checked alone, the template leaves "/Player" to the scenes that place it.
  std::vector<engine::LoadError> errors;
  EXPECT_TRUE(w_->Loader().Check(test::Fixture("assets/templates/turret.json"), errors)) << Describe(errors);
  const engine::ObjectTemplate* tpl = w_->FindTemplate("turret");
  ASSERT_NE(tpl, nullptr);
  EXPECT_FALSE(w_->Loader().Check(test::Fixture("loader/turret_no_player.json"), errors));
  ASSERT_EQ(errors.size(), 1u) << Describe(errors);
  EXPECT_NE(errors[0].message.find("no object at \"/Player\""), std::string::npos) << errors[0].ToString();

  ASSERT_TRUE(w_.Load(test::Fixture("loader/turret_scene.json"))) << w_.Errors();
  const engine::Transform& player = w_.Get("/Player").transform();
  // Placed at run time beside the scene's own turret: the copy's "/Turret" is still its own root.
  engine::GameObject* copy = w_->Instantiate(*tpl, {0, 0, 5}, engine::Quat(1, 0, 0, 0));
  ASSERT_NE(copy, nullptr);
  for (engine::GameObject* turret : {&w_.Get("/Turret"), copy}) {
    SCOPED_TRACE(turret->Name());
    const auto* aim = turret->GetComponent<test::Probe>();
    const auto* barrel = turret->transform().Find("Barrel")->gameObject().GetComponent<test::Probe>();
    EXPECT_EQ(aim->target.Get(), &player);
    EXPECT_EQ(aim->other.Get(), barrel);
    EXPECT_EQ(barrel->other.Get(), aim);
  }
}

TEST_F(Loader, InstantiatingATemplateRunsItsCreationAtOnce) {
  ASSERT_TRUE(w_.Load(test::Fixture("engine/empty.json")));
  const engine::ObjectTemplate* tpl = w_->FindTemplate("pair");
  ASSERT_NE(tpl, nullptr);
  test::ProbeLog().clear();
  engine::GameObject* o = w_->Instantiate(*tpl, {0, 0, 10}, engine::Euler(0, 90, 0));
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(test::ProbeLog(),
            (std::vector<std::string>{"pair:Awake", "pair:OnEnable", "second:Awake", "second:OnEnable"}));
  EXPECT_TRUE(engine::ApproxEqual(o->transform().Position(), {0, 0, 10}));
  EXPECT_TRUE(engine::ApproxEqual(w_.Get("/Pair#1/Second").transform().Position(), {0, 1, 10}));
  EXPECT_EQ(w_->FindTemplate("broken"), nullptr);
  EXPECT_EQ(w_->FindTemplate("../escape"), nullptr);
}

TEST_F(Loader, SceneListAndSafeNames) {
  ASSERT_TRUE(w_.Load("second")) << w_.Errors();
  EXPECT_EQ(w_->CurrentSceneIndex(), 1);
  w_->LoadScene(0);
  w_.Step();
  EXPECT_EQ(w_->CurrentSceneName(), "first");
  EXPECT_NE(w_->Find("/First"), nullptr);
  w_->LoadScene(7);
  w_.Step();
  ASSERT_TRUE(w_->Failed());
  EXPECT_NE(w_.Errors().find("no scene at index 7"), std::string::npos);

  struct Name {
    const char* name;
    bool safe;
  };
  for (const Name& n :
       {Name{"level1", true}, Name{"props/crate_2", true}, Name{"../x", false}, Name{"/etc/x", false},
        Name{"a//b", false}, Name{"a/./b", false}, Name{"", false}, Name{"a b", false}}) {
    EXPECT_EQ(engine::IsSafeAssetName(n.name), n.safe) << n.name;
  }
}

TEST_F(Loader, DamagedInputIsRefusedWithAMessageOrLoads) {
  // Every prefix of a valid file, and the file with single bytes replaced: each loads, or is refused with
  // messages that name the file and keep to one line.
  const std::string text = test::ReadBytes(test::Fixture("loader/good.json"));
  ASSERT_FALSE(text.empty());
  const std::string tmp = ::testing::TempDir() + "/damaged.json";
  int refused = 0;
  auto attempt = [&](const std::string& content, const std::string& what) {
    test::WriteBytes(tmp, content);
    std::vector<engine::LoadError> errors;
    const bool loaded = w_->Loader().Check(tmp, errors);
    EXPECT_EQ(loaded, errors.empty()) << what;
    if (loaded) return;
    ++refused;
    for (const engine::LoadError& e : errors) {
      const std::string line = e.ToString();
      EXPECT_EQ(e.file, tmp) << what << ": " << line;
      EXPECT_FALSE(e.message.empty()) << what << ": " << line;
      EXPECT_EQ(line.find('\n'), std::string::npos) << what << ": " << line;
    }
  };
  for (std::size_t n = 0; n < text.size(); n += 3) attempt(text.substr(0, n), "prefix " + std::to_string(n));
  const char replacements[] = {'"', '{', ']', '0', '-', 'x', '/', '\0'};
  for (std::size_t i = 0; i < text.size(); i += 5) {
    std::string damaged = text;
    damaged[i] = replacements[i % sizeof(replacements)];
    attempt(damaged, "byte " + std::to_string(i));
  }
  attempt(std::string(5000, '[') + std::string(5000, ']'), "deep arrays");
  attempt("{\"objects\":[" + std::string(3000, '{') + "]}", "deep objects");
  // Nearly every prefix is cut short of the closing brace: almost all of them are refused.
  EXPECT_GT(refused, static_cast<int>(text.size() / 3));
}

// ---- reading files ----

// A small assets folder of a test's own: a scene list naming "main", the scene, and whatever else a case
// writes into it.
class AssetsFolder {
 public:
  AssetsFolder() {
    for (const char* sub : {"scenes", "templates", "materials", "anim"})
      std::filesystem::create_directories(dir_ / sub);
    Write("scenes.json", R"({ "scenes": ["main"] })");
    Write("scenes/main.json", R"({ "objects": [ { "name": "Main" } ] })");
  }
  std::string operator/(const std::string& name) const { return dir_ / name; }
  const std::string& Path() const { return dir_.Path(); }
  void Write(const std::string& name, const std::string& text) const { test::WriteBytes(dir_ / name, text); }
  void Pipe(const std::string& name) const { ASSERT_EQ(::mkfifo((dir_ / name).c_str(), 0600), 0) << name; }

 private:
  test::TempFolder dir_;
};

const engine::LoadError* FindError(const std::vector<engine::LoadError>& errors, const std::string& file) {
  for (const auto& e : errors) {
    if (e.file == file) return &e;
  }
  return nullptr;
}

TEST(LoaderFiles, OnlyRegularFilesWithinTheCapAreRead) {
  // Each of these once hung (a pipe), ate memory (/dev/zero) or said only "cannot read the file".
  AssetsFolder dir;
  dir.Pipe("pipe.json");
  dir.Write("huge.json", "");
  std::filesystem::resize_file(dir / "huge.json", (64u << 20) + 1);  // sparse: nothing is written
  struct Case {
    std::string file;
    std::string reason;
  };
  const Case cases[] = {
      {dir / "pipe.json", "cannot read the file: not a regular file"},
      {"/dev/zero", "cannot read the file: not a regular file"},
      {dir / "scenes", "cannot read the file: a folder, not a file"},
      {dir / "huge.json", "cannot read the file: larger than 64 MiB"},
      {dir / "missing.json", "cannot read the file: no such file"},
  };
  test::TestWorld w(1.0 / 60.0, dir.Path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::vector<engine::LoadError> errors;
    EXPECT_FALSE(w->Loader().Check(c.file, errors));
    ASSERT_EQ(errors.size(), 1u) << Describe(errors);
    EXPECT_EQ(errors[0].file, c.file);
    EXPECT_EQ(errors[0].message, c.reason);
    EXPECT_FALSE(w.Load(c.file));
    EXPECT_NE(w.Errors().find(c.reason), std::string::npos) << w.Errors();
  }
}

TEST(LoaderFiles, FilesThatAFileNamesAreReadTheSameWay) {
  struct Case {
    const char* what;
    const char* pipe;   // made a named pipe
    const char* scene;  // the scene that reaches it
  };
  const Case cases[] = {
      {"a template", "templates/pipe.json", R"({ "objects": [ { "template": "pipe" } ] })"},
      {"a material", "materials/pipe.json",
       R"({ "objects": [ { "name": "A", "components": [
            { "type": "MeshRenderer", "material": { "asset": "materials/pipe" } } ] } ] })"},
      {"a clip a controller names", "anim/pipe.json",
       R"({ "objects": [ { "name": "A", "components": [
            { "type": "Animator", "controller": { "asset": "anim/ctl" } } ] } ] })"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AssetsFolder dir;
    dir.Pipe(c.pipe);
    dir.Write("anim/ctl.json", R"({ "states": { "On": { "clip": "pipe" } } })");
    dir.Write("scenes/uses.json", c.scene);
    test::TestWorld w(1.0 / 60.0, dir.Path());
    std::vector<engine::LoadError> errors;
    EXPECT_FALSE(w->Loader().Check(dir / "scenes/uses.json", errors));
    const engine::LoadError* e = FindError(errors, dir / c.pipe);
    ASSERT_NE(e, nullptr) << Describe(errors);
    EXPECT_EQ(e->message, "cannot read the file: not a regular file");
  }
}

TEST(LoaderFiles, ASceneListOrLayerTableThatIsNoFileIsReported) {
  for (const char* file : {"scenes.json", "layers.json"}) {
    SCOPED_TRACE(file);
    AssetsFolder dir;
    std::filesystem::remove(dir / file);
    dir.Pipe(file);
    test::TestWorld w(1.0 / 60.0, dir.Path());
    w->LoadScene(0);
    w.Step();
    EXPECT_TRUE(w->Failed());
    EXPECT_NE(w.Errors().find(dir / file + ": cannot read the file: not a regular file"), std::string::npos)
        << w.Errors();
  }
}

// ---- the scene list ----

TEST(LoaderSceneList, ADamagedListIsShownWhenANameIsLookedUp) {
  // "sim level1" used to say only "level1: cannot read the file" whatever was wrong with the list.
  struct Case {
    const char* list;
    std::string shown;  // a part of the list's own message
  };
  const Case cases[] = {
      {R"({ "scenes": ["main" "level1"] })", "scenes.json:1:21: syntax error while parsing array"},
      {R"({ "scenes": "main" })", "scenes.json: /scenes: expected a list, got \"main\""},
      {R"({ "scenes": ["main", "../level1"] })", "scenes.json: /scenes/1: expected a scene name"},
      {R"({ "scenes": ["main"], "scenes": ["level1"] })",
       "scenes.json:1:23: /scenes: the key \"scenes\" is given twice"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    AssetsFolder dir;
    dir.Write("scenes.json", c.list);
    for (const char* request : {"level1", "0"}) {
      test::TestWorld w(1.0 / 60.0, dir.Path());
      if (std::string(request) == "0") {
        w->LoadScene(0);
        w.Step();
      } else {
        w.Load(request);
      }
      EXPECT_TRUE(w->Failed()) << request;
      EXPECT_NE(w.Errors().find(c.shown), std::string::npos) << request << "\n" << w.Errors();
      EXPECT_EQ(w.Errors().find("cannot read"), std::string::npos) << w.Errors();
    }
  }
  // Through the command line, as a level designer meets it.
  AssetsFolder dir;
  dir.Write("scenes.json", cases[0].list);
  test::TempFolder run;
  std::ostringstream out, err;
  EXPECT_NE(railshot::RunCommandLine({"sim", "level1", "--assets", dir.Path(), "--frames", "1", "--prefs",
                                      run / "prefs.json", "--analytics", run / "analytics.jsonl"},
                                     out, err),
            0);
  EXPECT_NE(out.str().find(dir / "scenes.json:1:21: syntax error"), std::string::npos) << out.str();
}

TEST(LoaderSceneList, ASceneLeftOutOfTheListIsStillFoundByItsNameUnderScenes) {
  // A proving ground is played by name but never reached through the list's order.
  AssetsFolder dir;
  dir.Write("scenes/ground.json", R"({ "objects": [ { "name": "Ground" } ] })");
  std::filesystem::create_directories(dir / "scenes/deep");
  dir.Write("scenes/deep/pit.json", R"({ "objects": [ { "name": "Pit" } ] })");
  struct Case {
    std::string request;
    const char* object;  // what the loaded scene holds, or null when the request fails
  };
  const Case cases[] = {
      {"ground", "/Ground"},
      {"deep/pit", "/Pit"},
      {"main", "/Main"},                        // listed: found through the list as before
      {dir / "scenes/ground.json", "/Ground"},  // a file path is still a file path
      {"nowhere", nullptr},
      {"../scenes/ground", nullptr},  // no name may leave its folder
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    test::TestWorld w(1.0 / 60.0, dir.Path());
    const bool loaded = w.Load(c.request);
    EXPECT_EQ(loaded, c.object != nullptr) << w.Errors();
    if (c.object) {
      EXPECT_NE(w->Find(c.object), nullptr);
      EXPECT_EQ(w->CurrentSceneName(), c.request);
    }
  }
}

TEST(LoaderSceneList, CheckValidatesTheListWhateverFilesItIsGiven) {
  // The list of the assets folder is checked on every run of check; a list named on the command line is
  // checked against its own folder, and a layer table named there as a layer table.
  AssetsFolder good;
  AssetsFolder other;
  other.Write("scenes.json", R"({ "scenes": ["main", "level9", "main"] })");
  AssetsFolder loose;
  loose.Write("layers.json", R"({ "layers": ["Default", "Default2", )");
  struct Case {
    std::string assets;
    std::vector<std::string> files;
    int exit;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {good.Path(), {good / "scenes/main.json"}, 0, {"1 file checked, no problems"}},
      // Given the list of the assets folder too, it is checked once.
      {good.Path(), {good / "scenes.json", good / "scenes/main.json"}, 0, {"2 files checked, no problems"}},
      {other.Path(),
       {other / "scenes/main.json"},
       1,
       {other / "scenes.json: /scenes/1: the scene \"level9\" has no file " + other / "scenes/level9.json",
        "1 problem\n"}},
      {good.Path(),
       {other / "scenes.json", loose / "layers.json"},
       1,
       {other / "scenes.json: /scenes/1: the scene \"level9\"", loose / "layers.json:1:37: syntax error",
        "2 problems\n"}},
  };
  for (const Case& c : cases) {
    std::ostringstream out;
    EXPECT_EQ(railshot::CheckFiles(c.files, c.assets, out), c.exit) << out.str();
    for (const std::string& part : c.shown) EXPECT_NE(out.str().find(part), std::string::npos) << out.str();
  }
}

// ---- shared assets of the wrong kind ----

TEST(LoaderAssets, AnAssetOfAnotherKindIsReportedWhereItIsNamed) {
  // The named files are sound: the scene (or the controller) that names them is told what each one is, and
  // they are neither blamed nor printed.
  test::TestWorld w(1.0 / 60.0, test::Fixture("loader/assets"));
  const std::string scene = test::Fixture("loader/assets/scenes/wrong_kinds.json");
  const std::string assets = test::Fixture("loader/assets/");
  std::vector<engine::LoadError> errors;
  EXPECT_FALSE(w->Loader().Check(scene, errors));
  struct Want {
    std::string file;
    std::string jsonPath;
    std::string objectPath;
    std::string field;
    std::string message;
  };
  const std::vector<Want> want = {
      {scene, "/objects/0/components/0/material", "/ClipAsMaterial", "material",
       "expects a material, anim/blink is an animation clip"},
      {scene, "/objects/1/components/0/controller", "/MaterialAsController", "controller",
       "expects an animation controller, materials/red is a material"},
      {scene, "/objects/2/components/0/controller", "/OverrideAsController", "controller",
       "expects an animation controller, anim/blink_override is an animator override"},
      {scene, "/objects/3/components/0/overrides", "/ControllerAsOverride", "overrides",
       "expects an animator override, anim/blinker is an animation controller"},
      // Named again: told again, from what was found the first time.
      {scene, "/objects/4/components/0/material", "/ClipAsMaterialAgain", "material",
       "expects a material, anim/blink is an animation clip"},
      // A controller naming a material as its clip: the controller's file is at fault.
      {scene, "/objects/5/components/0/controller", "/MaterialAsClip", "controller",
       "animation controller \"anim/tinted\" cannot be used"},
      {assets + "anim/tinted.json", "/states/On/clip", "", "",
       "expects an animation clip, tint is a material"},
      // A material that is broken in itself is still its own file's problem.
      {scene, "/objects/6/components/0/material", "/BrokenMaterial", "material",
       "material \"materials/broken\" cannot be used"},
      {assets + "materials/broken.json", "/_Color", "", "", "a material property is a colour"},
  };
  ASSERT_EQ(errors.size(), want.size()) << Describe(errors);
  for (std::size_t i = 0; i < want.size(); ++i) {
    const engine::LoadError& e = errors[i];
    EXPECT_EQ(e.file, want[i].file) << e.ToString();
    EXPECT_EQ(e.jsonPath, want[i].jsonPath) << e.ToString();
    EXPECT_EQ(e.objectPath, want[i].objectPath) << e.ToString();
    EXPECT_EQ(e.field, want[i].field) << e.ToString();
    EXPECT_NE(e.message.find(want[i].message), std::string::npos) << e.ToString();
    ExpectOneLine(e);
  }
  // The same files serve where they are the kind expected (the object "Sound" of the same scene).
  std::vector<engine::LoadError> direct;
  EXPECT_NE(w->Loader().Asset("materials/red", engine::Material::Kind(), direct), nullptr);
  EXPECT_EQ(w->Loader().Asset("anim/blink", engine::Material::Kind(), direct), nullptr);
  ASSERT_EQ(direct.size(), 1u) << Describe(direct);
  EXPECT_EQ(direct[0].ToString(),
            assets + "anim/blink.json: expects a material, anim/blink is an animation clip");
}

// ---- the text of a file ----

std::string ManyKeys(int n, int repeated) {
  std::string s = "{ \"objects\": []";
  for (int i = 0; i < n; ++i) s += ",\n  \"k" + std::to_string(i) + "\": 0";
  return s + ",\n  \"k" + std::to_string(repeated) + "\": 1 }";
}

TEST(LoaderText, ProblemsInTheTextAreOneLineWithLineAndColumn) {
  // Byte-level oddities are written out here, where the bytes can be seen.
  struct Case {
    const char* what;
    std::string text;
    int line;  // 0: the file loads
    int column;
    std::string message;  // a part of the message
  };
  const std::string longName(500, 'x');
  const Case cases[] = {
      // Editors on some systems start UTF-8 files with a byte-order mark: it is skipped.
      {"a byte-order mark", "\xEF\xBB\xBF{ \"objects\": [] }", 0, 0, ""},
      {"a byte-order mark, then a comment", "\xEF\xBB\xBF// the scene\n{ \"objects\": [] }", 0, 0, ""},
      {"columns count from after the mark", "\xEF\xBB\xBF{ \"objects\": [ tru ] }", 1, 19, "invalid literal"},
      {"a byte-order mark later on", "{ \"objects\": [] }\n\xEF\xBB\xBF", 2, 1,
       "a byte-order mark (\\uFEFF) after the start of the file"},
      {"UTF-16, little end first", std::string("\xFF\xFE{\0}\0", 6), 1, 1, "the file is UTF-16"},
      {"UTF-16, big end first", std::string("\xFE\xFF\0{\0}", 6), 1, 1, "the file is UTF-16"},
      {"UTF-32", std::string("\xFF\xFE\0\0{\0\0\0", 8), 1, 1, "the file is UTF-32"},
      {"a byte that is not UTF-8", "{ \"objects\": [ { \"name\": \"A\xFF\" } ] }", 1, 28,
       "last read: '\"A\\xFF'"},
      {"a raw control character", "{ \"objects\": [ { \"name\": \"A\x01\" } ] }", 1, 28,
       "last read: '\"A\\u0001'"},
      {"a raw newline in a string", "{ \"objects\": [ { \"name\": \"A\nB\" } ] }", 1, 28,
       "last read: '\"A\\n'"},
      {"a long string is cut to its end", "{ \"objects\": [ { \"name\": \"" + longName + "\x01\" } ] }", 1,
       527, "last read: '...xxxxxxxx"},
      {"a number below any double", "{ \"objects\": [ { \"name\": \"A\", \"position\": [-1e999, 0, 0] } ] }",
       1, 44, "number out of range: -1e999"},
      {"a number past any double", "{ \"objects\": [ { \"name\": \"A\", \"position\": [0, 1e400, 0] } ] }", 1,
       47, "number out of range: 1e400"},
      {"an integer of 400 digits, cut in the message",
       "{ \"objects\": [ { \"name\": \"A\", \"position\": [0, 1" + std::string(400, '0') + "] } ] }", 1, 47,
       "number out of range: 10000000000000000000000000000000... (401 characters)"},
      // The column is found back from the key's end, past its escaped quote and backslash.
      {"a key with escapes given twice", R"({"objects": [], "a\"b\\": 1, "a\"b\\": 2})", 1, 30,
       R"(/a"b\: the key "a\"b\\" is given twice)"},
      {"a key given twice in a large object", ManyKeys(100, 57), 102, 3,
       "/k57: the key \"k57\" is given twice"},
      {"nesting too deep", "{ \"objects\": [" + std::string(300, '[') + std::string(300, ']') + "] }", 1, 213,
       "nesting deeper than 200 levels"},
      {"the end of the file too soon", "{ \"objects\": [ { \"name\": ", 1, 26, "unexpected end of input"},
      {"a token out of place points at its start", "{ \"objects\": [ { \"name\" \"A\" } ] }", 1, 25,
       "unexpected string literal"},
  };
  test::TestWorld w(1.0 / 60.0, test::Fixture("assets"));
  test::TempFolder dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = dir / "text.json";
    test::WriteBytes(file, c.text);
    std::vector<engine::LoadError> errors;
    const bool ok = w->Loader().Check(file, errors);
    if (c.line == 0) {
      EXPECT_TRUE(ok) << Describe(errors);
      continue;
    }
    ASSERT_EQ(errors.size(), 1u) << Describe(errors);
    const engine::LoadError& e = errors[0];
    EXPECT_EQ(e.line, c.line) << e.ToString();
    EXPECT_EQ(e.column, c.column) << e.ToString();
    EXPECT_NE(e.ToString().find(c.message), std::string::npos) << e.ToString();
    EXPECT_LT(e.ToString().size(), file.size() + 200) << e.ToString();
    ExpectOneLine(e);
  }
}

TEST(LoaderText, NumbersPastAFloatAreOutOfRangeAtTheirField) {
  // A double but no float: the field says so at its JSON path.
  test::TestWorld w(1.0 / 60.0, test::Fixture("assets"));
  test::TempFolder dir;
  test::WriteBytes(dir / "far.json", R"({ "objects": [ { "name": "A", "position": [0, 0, 1e300] } ] })");
  std::vector<engine::LoadError> errors;
  EXPECT_FALSE(w->Loader().Check(dir / "far.json", errors));
  ASSERT_EQ(errors.size(), 1u) << Describe(errors);
  EXPECT_EQ(errors[0].jsonPath, "/objects/0/position/2");
  EXPECT_NE(errors[0].message.find("number out of range"), std::string::npos) << errors[0].ToString();
}

TEST(LoaderText, QuotedTextIsEscapedAndPrintableTextShowsTheInvisible) {
  struct Case {
    std::string text;
    std::string quoted;
    std::string printable;
  };
  const Case cases[] = {
      {"plain", "\"plain\"", "plain"},
      {"say \"hi\"\\", "\"say \\\"hi\\\"\\\\\"", "say \"hi\"\\"},
      {"a\nb\tc\rd", "\"a\\nb\\tc\\rd\"", "a\\nb\\tc\\rd"},
      {std::string("\x01\x1F\x7F\0", 4), "\"\\u0001\\u001F\\u007F\\u0000\"", "\\u0001\\u001F\\u007F\\u0000"},
      {"\xEF\xBB\xBF"
       "A",
       "\"\\uFEFFA\"", "\\uFEFFA"},  // byte-order mark
      {"a\xE2\x80\xA8"
       "b",
       "\"a\\u2028b\"", "a\\u2028b"},                                       // line separator
      {"\xC3\xA9t\xC3\xA9", "\"\xC3\xA9t\xC3\xA9\"", "\xC3\xA9t\xC3\xA9"},  // letters stay letters
      {"bad\xFF\xC3", "\"bad\\xFF\\xC3\"", "bad\\xFF\\xC3"},                // not UTF-8
      {"\xED\xA0\x80", "\"\\xED\\xA0\\x80\"", "\\xED\\xA0\\x80"},           // a surrogate is not UTF-8 either
  };
  for (const Case& c : cases) {
    EXPECT_EQ(engine::QuoteText(c.text), c.quoted);
    EXPECT_EQ(engine::PrintableText(c.text), c.printable);
  }
}

// ---- damaged files ----

TEST(LoaderText, DamagedVariantsOfAGoodFileAreRefusedWithOneLineMessagesOrLoad) {
  const std::string good = test::ReadBytes(test::Fixture("loader/good.json"));
  ASSERT_FALSE(good.empty());
  enum class Want { kEither, kRefused, kLoads };
  struct Variant {
    std::string what;
    std::string text;
    Want want;
    std::string message;  // for kRefused, a part of some message
  };
  std::vector<Variant> variants;
  auto replaced = [&](const std::string& from, const std::string& to) {
    const std::size_t at = good.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    std::string s = good;
    return at == std::string::npos ? s : s.replace(at, from.size(), to);
  };
  for (std::size_t n = 0; n < good.size(); n += 7)
    variants.push_back({"cut at " + std::to_string(n), good.substr(0, n), Want::kEither, ""});
  const unsigned char flips[] = {0x01, 0x20, 0x80};
  for (std::size_t i = 0; i < good.size(); i += 4) {
    std::string s = good;
    s[i] = static_cast<char>(s[i] ^ flips[i % 3]);
    variants.push_back({"byte " + std::to_string(i) + " flipped", s, Want::kEither, ""});
  }
  for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
           {R"("tag": "Player")", R"("tag": "Player", "tag": "Enemy")"},
           {R"("count": 3)", R"("count": 3, "count": 3)"},
           {R"("label": "child")", R"("label": "child", "type": "Probe")"},
           {R"("objects": [)", R"("objects": [], "objects": [)"}}) {
    variants.push_back({"a key twice: " + to, replaced(from, to), Want::kRefused, "is given twice"});
  }
  for (const char* huge : {"1e999", "-1e400", "1e308000"}) {
    variants.push_back({std::string("count ") + huge,
                        replaced(R"("count": 3)", std::string(R"("count": )") + huge), Want::kRefused,
                        "number out of range"});
    variants.push_back({std::string("speed ") + huge,
                        replaced(R"("speed": 2.5)", std::string(R"("speed": )") + huge), Want::kRefused,
                        "number out of range"});
  }
  variants.push_back({"a float past any float", replaced(R"("speed": 2.5)", R"("speed": 1e300)"),
                      Want::kRefused, "number out of range"});
  variants.push_back({"an integer past 64 bits",
                      replaced(R"("count": 3)", R"("count": 123456789012345678901234567890)"), Want::kRefused,
                      "expected an integer"});
  for (int depth : {150, 250, 5000}) {
    const std::string deep = std::string(depth, '[') + std::string(depth, ']');
    variants.push_back({"nested " + std::to_string(depth) + " deep", replaced("[0, 1, 0]", deep),
                        Want::kRefused,
                        depth > 190 ? "nesting deeper than 200 levels" : "expected a vector"});
  }
  variants.push_back({"a byte-order mark first", "\xEF\xBB\xBF" + good, Want::kLoads, ""});
  variants.push_back({"a byte-order mark inside", replaced("/* a second root */", "\xEF\xBB\xBF"),
                      Want::kRefused, "byte-order mark"});
  variants.push_back(
      {"a NUL byte", replaced("/* a second root */", std::string(1, '\0')), Want::kRefused, "syntax error"});
  variants.push_back({"as it is", good, Want::kLoads, ""});

  test::TestWorld w(1.0 / 60.0, test::Fixture("assets"));
  test::TempFolder dir;
  const std::string file = dir / "damaged.json";
  for (const Variant& v : variants) {
    SCOPED_TRACE(v.what);
    test::WriteBytes(file, v.text);
    std::vector<engine::LoadError> errors;
    const bool ok = w->Loader().Check(file, errors);
    EXPECT_EQ(ok, errors.empty()) << Describe(errors);
    if (v.want == Want::kLoads) {
      EXPECT_TRUE(ok) << Describe(errors);
    }
    if (v.want == Want::kRefused) {
      EXPECT_FALSE(ok);
      bool found = false;
      for (const auto& e : errors) found = found || e.message.find(v.message) != std::string::npos;
      EXPECT_TRUE(found) << "wanted \"" << v.message << "\" in\n" << Describe(errors);
    }
    for (const auto& e : errors) {
      ExpectOneLine(e);
      // Where: a line and column in the text, or a JSON path in the tree (or the whole file's shape).
      EXPECT_TRUE(e.line > 0 || !e.jsonPath.empty() || e.message.find("a scene file") != std::string::npos)
          << e.ToString();
    }
  }
}

}  // namespace
