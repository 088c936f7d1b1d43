// Field constraints and scene-wide needs as components declare them: what the loader refuses and where it
// says so, that a type's checks may rely on its constraints, how a template's needs fall to the scene that
// places it, the world bounds of placed objects, overrides of a template's references, and what the field
// dump prints.
#include "engine/scene/constraints.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <sstream>

#include "app/commands.h"
#include "engine/scene/loader.h"
#include "support/partial_world.h"
#include "support/probe.h"
#include "support/test_world.h"

namespace {

/// One field of every kind of constraint; counts how often its own check runs.
class Bounded : public engine::Component {
 public:
  static void Declare(engine::TypeBuilder<Bounded>& t) {
    t.RS_FIELD(size)
        .Positive()
        .RS_FIELD(share)
        .Range(0, 1)
        .RS_FIELD(steps)
        .Min(1)
        .Max(10)
        .RS_FIELD(fov)
        .Above(0)
        .Below(180)
        .RS_FIELD(extent)
        .Min(0)
        .RS_FIELD(weights)
        .Min(0)
        .RS_FIELD(anchor)
        .Required("the test follows it")
        .RS_FIELD(crew)
        .Required()
        .Check([](const Bounded&, engine::Validation&) { ++ChecksRun(); });
  }
  static int& ChecksRun() {
    static int n = 0;
    return n;
  }

  float size = 1;
  float share = 0.5f;
  int steps = 1;
  float fov = 60;
  engine::Vec3 extent{1, 1, 1};
  std::vector<float> weights;
  engine::Ref<engine::Transform> anchor;
  std::vector<engine::Ref<test::Probe>> crew;
};

/// Needs a Probe in its scene, and a Test.Bounded as well when picky.
class Needy : public engine::Component {
 public:
  static void Declare(engine::TypeBuilder<Needy>& t) {
    t.RS_FIELD(picky)
        .NeedsInScene<test::Probe>("it listens to the probe")
        .NeedsInScene<Bounded>("it measures against it", [](const Needy& n) { return n.picky; });
  }
  bool picky = false;
};

/// Inherits the needs of Needy.
class NeedyChild : public Needy {};

/// A kind of Probe: meets a need for a Probe.
class ProbeKin : public test::Probe {};

void RegisterTypes() {
  auto& r = engine::Registry::Instance();
  r.Register<Bounded>("Test.Bounded");
  r.Register<Needy>("Test.Needy");
  r.Register<NeedyChild, Needy>("Test.NeedyChild");
  r.Register<ProbeKin, test::Probe>("Test.ProbeKin");
}

// Waives a need that the scene does not go without, besides the one it does.
void LoadWaivingMore() {
  test::TestWorld w(1.0 / 60.0, test::Fixture("assets"));
  const test::PartialWorld partial(w.world(), {"Probe", "Test.Bounded"});
  w.Load(test::Fixture("constraints/needs_missing.json"));
}

struct Expected {
  std::string objectPath;
  std::string component;
  std::string field;
  std::string message;  // a part of the message
};

class Constraints : public ::testing::Test {
 protected:
  void SetUp() override { RegisterTypes(); }

  std::vector<engine::LoadError> CheckFile(const std::string& file) {
    std::vector<engine::LoadError> errors;
    w_->Loader().Check(file, errors);
    return errors;
  }
  static void ExpectErrors(const std::vector<engine::LoadError>& errors,
                           const std::vector<Expected>& expected) {
    std::string all;
    for (const auto& e : errors) all += "  " + e.ToString() + "\n";
    ASSERT_EQ(errors.size(), expected.size()) << all;
    for (std::size_t i = 0; i < errors.size(); ++i) {
      EXPECT_EQ(errors[i].objectPath, expected[i].objectPath) << errors[i].ToString();
      EXPECT_EQ(errors[i].component, expected[i].component) << errors[i].ToString();
      EXPECT_EQ(errors[i].field, expected[i].field) << errors[i].ToString();
      EXPECT_NE(errors[i].message.find(expected[i].message), std::string::npos) << errors[i].ToString();
    }
  }

  test::TestWorld w_{1.0 / 60.0, test::Fixture("assets")};
};

TEST_F(Constraints, EachBrokenConstraintIsReportedAtItsFieldAndSkipsTheTypesChecks) {
  Bounded::ChecksRun() = 0;
  const std::string file = test::Fixture("constraints/bounds.json");
  const auto errors = CheckFile(file);
  ExpectErrors(errors,
               {
                   {"/Small", "Test.Bounded", "size", "must be greater than 0, got 0"},
                   {"/Over", "Test.Bounded", "share", "must be at most 1, got 1.5"},
                   {"/Few", "Test.Bounded", "steps", "must be at least 1, got 0"},
                   {"/Wide", "Test.Bounded", "fov", "must be less than 180, got 180"},
                   {"/Flat", "Test.Bounded", "extent", "y must be at least 0, got -1"},
                   {"/Heavy", "Test.Bounded", "weights", "entry 2: must be at least 0, got -3"},
                   {"/Loose", "Test.Bounded", "anchor", "is required and not set (the test follows it)"},
                   {"/Crew", "Test.Bounded", "crew", "entry 1: is required and not set"},
               });
  // Where the file set the value, the error points at it; an unset reference points where it would go.
  EXPECT_EQ(errors[0].jsonPath, "/objects/1/components/0/size");
  EXPECT_EQ(errors[6].jsonPath, "/objects/7/components/0/anchor");
  for (const auto& e : errors) EXPECT_EQ(e.file, file);
  // The type's own check ran only where every constraint held.
  EXPECT_EQ(Bounded::ChecksRun(), 1);
}

TEST_F(Constraints, AnInstanceThatBreaksAConstraintIsToldAtItsOwnSet) {
  const std::string file = test::Fixture("constraints/override_out_of_bounds.json");
  const auto errors = CheckFile(file);
  ExpectErrors(errors, {{"/Gauge", "Test.Bounded", "size", "must be greater than 0, got -1"}});
  EXPECT_EQ(errors[0].file, file);
  EXPECT_EQ(errors[0].jsonPath, "/objects/0/set/Test.Bounded.size");
}

TEST_F(Constraints, SceneWideNeedsAreReportedOncePerMissingTypeAtTheFirstComponentThatNeedsIt) {
  struct Case {
    const char* file;
    std::vector<Expected> errors;
  };
  const Case cases[] = {
      {"needs_missing.json",
       {{"/First", "Test.Needy", "",
         "the scene has no Probe; Test.Needy needs one: it listens to the probe (2 more components of this "
         "scene "
         "need it too)"}}},
      {"needs_inactive.json",
       {{"/Listener", "Test.Needy", "",
         "no Probe of the scene is on an active object (/Off/Sleeper is inactive)"}}},
      {"needs_conditional.json", {{"/Picky", "Test.Needy", "", "the scene has no Test.Bounded"}}},
      {"needs_met.json", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string file = test::Fixture(std::string("constraints/") + c.file);
    const auto errors = CheckFile(file);
    ExpectErrors(errors, c.errors);
    for (const auto& e : errors) {
      EXPECT_EQ(e.file, file);
      EXPECT_EQ(e.jsonPath.rfind("/objects/0/components/0", 0), 0u) << e.ToString();
    }
    // A scene that would be refused by check is refused by a load, and nothing of it starts.
    test::TestWorld w{1.0 / 60.0, test::Fixture("assets")};
    EXPECT_EQ(w.Load(file), c.errors.empty()) << w.Errors();
    if (!c.errors.empty()) {
      EXPECT_EQ(w->ObjectCount(), 0u);
    }
  }
}

TEST_F(Constraints, ATemplateCheckedAloneOwesNoSceneWideNeedsButTheSceneThatPlacesItDoes) {
  const std::string tpl = test::Fixture("assets/templates/listener.json");
  EXPECT_TRUE(w_->Loader().IsTemplateFile(tpl));
  EXPECT_TRUE(CheckFile(tpl).empty());

  const std::string scene = test::Fixture("constraints/needs_from_template.json");
  EXPECT_FALSE(w_->Loader().IsTemplateFile(scene));
  const auto errors = CheckFile(scene);
  ExpectErrors(errors, {{"/Ear", "Test.Needy", "", "the scene has no Probe"}});
  // Reported against the scene; the component's own description is in the template file, so no JSON path.
  EXPECT_EQ(errors[0].file, scene);
  EXPECT_EQ(errors[0].jsonPath, "");
}

TEST_F(Constraints, OnlyFilesBelowTheTemplatesFolderAreTemplates) {
  const engine::SceneLoader& loader = w_->Loader();
  EXPECT_TRUE(loader.IsTemplateFile(test::Fixture("assets/templates/../templates/crowd.json")));
  EXPECT_FALSE(loader.IsTemplateFile(test::Fixture("assets/templates")));
  EXPECT_FALSE(loader.IsTemplateFile(test::Fixture("assets/scenes/first.json")));
  EXPECT_FALSE(loader.IsTemplateFile(test::Fixture("assets/templates/../scenes/first.json")));
}

TEST_F(Constraints, ObjectsCarriedOutOfTheWorldByNestingAreReportedAtTheTopmost) {
  const auto errors = CheckFile(test::Fixture("constraints/placement.json"));
  ExpectErrors(errors, {{"/Outer/Inner", "", "position", "lies at [1000000000000.0,0.0,0.0] in the world"},
                        {"/Big/Bigger", "", "scale", "world scale [1.0,1000000000000.0,1.0]"}});
}

TEST_F(Constraints, AnOverrideReplacesTheTemplatesReferencesInsteadOfRacingThem) {
  // The template's own references wait until the whole file is built; an override that came later wins, a
  // null included, and a longer list is never written through the template's stale element addresses.
  ASSERT_TRUE(w_.Load(test::Fixture("constraints/overrides.json"))) << w_.Errors();
  const auto* crowd = w_.Get("/Crowd").GetComponent<test::Probe>();
  ASSERT_EQ(crowd->friends.size(), 3u);
  EXPECT_EQ(crowd->friends[0].Get(), w_.Get("/Crowd/A").GetComponent<test::Probe>());
  EXPECT_EQ(crowd->friends[1].Get(), w_.Get("/Crowd/B").GetComponent<test::Probe>());
  EXPECT_EQ(crowd->friends[2].Get(), w_.Get("/Crowd/C").GetComponent<test::Probe>());
  EXPECT_FALSE(crowd->target);
}

TEST_F(Constraints, AWaiverForAPartialWorldMustBeUsed) {
  {
    const test::PartialWorld partial(w_.world(), {"Probe"});
    EXPECT_TRUE(w_.Load(test::Fixture("constraints/needs_missing.json"))) << w_.Errors();
  }
  EXPECT_NONFATAL_FAILURE(LoadWaivingMore(), "the waiver of Test.Bounded was never needed");
}

TEST_F(Constraints, TheFieldDumpShowsConstraintsAndNeeds) {
  std::ostringstream text;
  railshot::PrintFields(text, false);
  const std::string t = text.str();
  EXPECT_NE(t.find("every number in scene data lies within ±1000000"), std::string::npos);
  EXPECT_NE(t.find("= 1.0  [> 0]\n"), std::string::npos) << "size";
  EXPECT_NE(t.find("= 1  [>= 1, <= 10]\n"), std::string::npos) << "steps";
  EXPECT_NE(t.find("= null  [required]\n"), std::string::npos) << "anchor";
  EXPECT_NE(t.find("  needs in scene Probe: it listens to the probe\n"), std::string::npos);
  EXPECT_NE(t.find("  needs in scene Test.Bounded (when it applies): it measures against it\n"),
            std::string::npos);

  std::ostringstream json;
  railshot::PrintFields(json, true);
  const engine::Json all = engine::Json::parse(json.str());
  const engine::Json* bounded = nullptr;
  const engine::Json* child = nullptr;
  for (const auto& type : all) {
    if (type["type"] == "Test.Bounded") bounded = &type;
    if (type["type"] == "Test.NeedyChild") child = &type;
  }
  ASSERT_TRUE(bounded && child);
  const engine::Json& fov = (*bounded)["fields"][3];
  EXPECT_EQ(fov["name"], "fov");
  EXPECT_EQ(fov["constraints"], engine::Json::parse(R"([{"kind": "above", "value": 0.0},
                                                         {"kind": "below", "value": 180.0}])"));
  EXPECT_EQ((*bounded)["fields"][6]["constraints"],
            engine::Json::parse(R"([{"kind": "required", "why": "the test follows it"}])"));
  // A derived type lists the needs it inherits.
  EXPECT_EQ((*child)["needsInScene"], engine::Json::parse(R"([
      {"type": "Probe", "why": "it listens to the probe", "conditional": false},
      {"type": "Test.Bounded", "why": "it measures against it", "conditional": true}])"));
}

}  // namespace
