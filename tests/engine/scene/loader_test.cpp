// The scene loader: every kind of malformed file is reported with file, JSON path, object path and field,
// nothing starts on a bad file, templates with overrides, and no crash on damaged input.
#include "engine/scene/loader.h"

#include <gtest/gtest.h>

#include <fstream>

#include "engine/scene/json_source.h"
#include "engine/scene/scene_list.h"
#include "support/probe.h"
#include "support/test_world.h"

namespace {

struct Expected {
  std::string jsonPath;
  std::string objectPath;
  std::string field;
  std::string message;  // a part of the message
};

std::string Describe(const std::vector<engine::LoadError>& errors) {
  std::string s;
  for (const auto& e : errors) s += "  " + e.ToString() + "\n";
  return s;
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
        {"/components/0/count", "/B", "count", "expected an integer, got \"many\""},
        {"/children/0/template", "/L", "", "template \"loop\" contains itself"}}},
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
  EXPECT_TRUE(engine::ApproxEqual(w_.Get("/Pair/Second").transform().Position(), {0, 1, 10}));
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

TEST_F(Loader, DamagedInputNeverCrashes) {
  // Every prefix of a valid file, and the file with single bytes replaced, must load or fail cleanly.
  std::string text;
  ASSERT_TRUE(engine::ReadTextFile(test::Fixture("loader/good.json"), text));
  const std::string tmp = ::testing::TempDir() + "/damaged.json";
  auto attempt = [&](const std::string& content) {
    {
      std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
      out << content;
    }
    std::vector<engine::LoadError> errors;
    w_->Loader().Check(tmp, errors);
  };
  for (std::size_t n = 0; n < text.size(); n += 3) attempt(text.substr(0, n));
  const char replacements[] = {'"', '{', ']', '0', '-', 'x', '/', '\0'};
  for (std::size_t i = 0; i < text.size(); i += 5) {
    std::string damaged = text;
    damaged[i] = replacements[i % sizeof(replacements)];
    attempt(damaged);
  }
  attempt(std::string(5000, '[') + std::string(5000, ']'));
  attempt("{\"objects\":[" + std::string(3000, '{') + "]}");
  SUCCEED();
}

}  // namespace
