// Run-time names: instances and created objects numbered per scene from 1, the same in every run with the
// same seed and inputs, and watched and called by those paths.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/sim_runner.h"
#include "engine/core/json.h"
#include "engine/scene/field_traits.h"
#include "engine/scene/watch.h"
#include "support/probe.h"
#include "support/test_world.h"

namespace {

/// The path each object carrying it had in its Awake, in order.
class NameTaker : public engine::Component {
 public:
  static void Declare(engine::TypeBuilder<NameTaker>&) {}
  static std::vector<std::string>& Seen() {
    static std::vector<std::string> seen;
    return seen;
  }
  void Awake() override { Seen().push_back(transform().Path()); }
};

/// Fires its shot template at places drawn from the world's random stream, ejects casings under itself and
/// moves on to the next scene; each shot and casing is told in the trace by its path and place.
class Spawner : public engine::Component {
 public:
  static void Declare(engine::TypeBuilder<Spawner>& t) {
    t.RS_FIELD(shot).RS_FIELD(next).RS_FIELD(fireOnAwake).RS_OP(Fire).RS_OP(Eject).RS_OP(Leave);
  }
  void Awake() override { Fire(fireOnAwake); }
  void Fire(int count) {
    for (int i = 0; i < count; ++i) {
      const float x = world().random().Range(-5.0f, 5.0f);
      const float z = world().random().Range(10.0f, 20.0f);
      Tell(world().Instantiate(*shot.tpl, {x, 0, z}, engine::Euler(0, 0, 0)));
    }
  }
  void Eject() { Tell(&world().CreateObject("Casing", &transform())); }
  void Leave() { world().LoadScene(next); }

  engine::TemplateRef shot;
  std::string next;
  int fireOnAwake = 0;

 private:
  void Tell(engine::GameObject* o) {
    world().trace().Event("test.spawn", [&](engine::Json& j) {
      j["object"] = o->transform().Path();
      j["at"] = engine::Vec3Json(o->transform().Position());
    });
  }
};

void RegisterTypes() {
  auto& r = engine::Registry::Instance();
  r.Register<NameTaker>("Test.NameTaker");
  r.Register<Spawner>("Test.Spawner");
}

std::string Assets() { return test::Fixture("runtime_names/assets"); }

class RunTimeNames : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTypes();
    NameTaker::Seen().clear();
  }
};

TEST_F(RunTimeNames, CountPerSceneOverInstancesAndCreatedObjectsAndRestartWithEachLoad) {
  test::TestWorld w(1.0 / 60.0, Assets());
  engine::World& world = w.world();
  const engine::ObjectTemplate* bullet = world.FindTemplate("bullet");
  const engine::ObjectTemplate* volley = world.FindTemplate("volley");
  ASSERT_TRUE(bullet && volley);
  auto shoot = [&](const engine::ObjectTemplate* tpl, const char* under = nullptr) {
    engine::Transform* parent = under ? &w.Get(under).transform() : nullptr;
    return world.Instantiate(*tpl, {0, 0, 10}, engine::Euler(0, 0, 0), parent);
  };
  auto create = [&](const char* name, const char* under = nullptr) {
    return &world.CreateObject(name, under ? &w.Get(under).transform() : nullptr);
  };
  auto load = [&](const char* scene) {
    EXPECT_TRUE(w.Load(scene)) << w.Errors();
    return nullptr;
  };

  struct Step {
    const char* what;
    std::function<engine::GameObject*()> run;  // null: a step that makes nothing to look at
    const char* path;                          // where what it made is found
    const char* alsoThere;                     // another path that must resolve afterwards, if any
  };
  const Step steps[] = {
      {"the range loads", [&] { return load("range"); }, nullptr, "/Bullet/Trail"},
      {"an instance is numbered, the file's one is not", [&] { return shoot(bullet); }, "/Bullet#1",
       "/Bullet#1/Trail"},
      {"a created object on the same count", [&] { return create("Keep"); }, "/Keep#2", nullptr},
      {"kept across loads",
       [&] {
         world.DontDestroyOnLoad(&w.Get("/Keep#2"));
         return nullptr;
       },
       nullptr, "/Keep#2"},
      {"under a file object", [&] { return create("Spark", "/Gun/Muzzle"); }, "/Gun/Muzzle/Spark#3", nullptr},
      {"an instance under a parent", [&] { return shoot(bullet, "/Gun"); }, "/Gun/Bullet#4", nullptr},
      {"nested instances are not numbered", [&] { return shoot(volley); }, "/Volley#5",
       "/Volley#5/Right/Trail"},
      {"a helper takes no number", [&] { return &world.CreateHelperObject("_Helper"); }, "/_Helper", nullptr},
      {"a removed object's number is not given again",
       [&] {
         world.Destroy(&w.Get("/Bullet#1"));
         w.Step();
         return create("Shot");
       },
       "/Shot#6", nullptr},
      // The hall's gun fires in its Awake, while the scene loads: that shot is made at run time too.
      {"the hall loads and its gun fires", [&] { return load("hall"); }, nullptr, "/Bullet#1"},
      {"a number a kept object holds is passed over", [&] { return create("Keep"); }, "/Keep#3", "/Keep#2"},
      {"the count goes on from there", [&] { return shoot(bullet); }, "/Bullet#4", nullptr},
      {"back in the range", [&] { return load("range"); }, nullptr, "/Keep#2"},
      {"the count starts again", [&] { return shoot(bullet); }, "/Bullet#1", nullptr},
      {"an object made in code", [&] { return create("Shot"); }, "/Shot#2", nullptr},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    engine::GameObject* made = s.run();
    if (s.path) {
      ASSERT_NE(made, nullptr);
      EXPECT_EQ(made->transform().Path(), s.path);
      EXPECT_EQ(world.Find(s.path), made);
    }
    if (s.alsoThere) {
      EXPECT_NE(world.Find(s.alsoThere), nullptr) << s.alsoThere;
    }
  }
  EXPECT_EQ(world.Find("/Keep#3"), nullptr) << "the hall's objects went with it";
  // Every shot had its run-time name by the time it woke, nested ones their instance names.
  EXPECT_EQ(NameTaker::Seen(),
            (std::vector<std::string>{"/Bullet", "/Bullet#1", "/Gun/Bullet#4", "/Volley#5/Left",
                                      "/Volley#5/Right", "/Bullet#1", "/Bullet#4", "/Bullet", "/Bullet#1"}));
}

TEST(RunTimeNamesKept, OnlyANameAKeptChildStillHoldsUnderTheSameParentIsPassedOver) {
  test::TestWorld w;
  ASSERT_TRUE(w.Load(test::Fixture("engine/empty.json"))) << w.Errors();
  engine::GameObject& keep = w->CreateObject("Keep");  // Keep#1
  w->DontDestroyOnLoad(&keep);
  engine::Transform* under = &keep.transform();
  w->CreateObject("Spark", under);                                // Spark#2, kept
  engine::GameObject& removed = w->CreateObject("Spark", under);  // Spark#3, gone before the next load
  w->CreateObject("Spark", under);                                // Spark#4, kept
  w->Destroy(&removed);
  w.Step();
  ASSERT_TRUE(w.Load(test::Fixture("engine/empty.json"))) << w.Errors();
  struct Case {
    engine::Transform* parent;
    const char* path;
  };
  const Case cases[] = {
      {nullptr, "/Spark#1"},
      {nullptr, "/Spark#2"},       // Spark#2 is held under Keep#1 only
      {under, "/Keep#1/Spark#3"},  // the removed one left its number free
      {under, "/Keep#1/Spark#5"},  // Spark#4 is still there
  };
  for (const Case& c : cases) {
    engine::GameObject& made = w->CreateObject("Spark", c.parent);
    EXPECT_EQ(made.transform().Path(), c.path);
    EXPECT_EQ(w->Find(c.path), &made);
  }
  EXPECT_NE(w->Find("/Keep#1/Spark#4"), nullptr);
}

// The trace of one headless run of the range with the fixture script.
std::vector<engine::Json> RunScripted(uint64_t seed, const std::string& traceName) {
  railshot::SimOptions o;
  o.scene = "range";
  o.assetsDir = Assets();
  o.frames = 16;
  o.seed = seed;
  o.inputFile = test::Fixture("runtime_names/script.input.jsonl");
  o.traceFile = ::testing::TempDir() + "/" + traceName;
  o.watches = {"/Bullet#2:Probe.count", "/Gun/Casing#3:transform.localPosition"};
  const railshot::SimResult result = railshot::RunSim(o);
  EXPECT_TRUE(result.ok);
  for (const auto& e : result.errors) ADD_FAILURE() << e.ToString();
  std::vector<engine::Json> lines;
  std::ifstream in(o.traceFile);
  for (std::string line; std::getline(in, line);) lines.push_back(engine::Json::parse(line));
  return lines;
}

std::vector<std::string> Spawned(const std::vector<engine::Json>& trace) {
  std::vector<std::string> names;
  for (const engine::Json& j : trace) {
    if (j.value("ev", "") == "test.spawn") names.push_back(j["object"].get<std::string>());
  }
  return names;
}

// What a watch read in one frame.
engine::Json WatchedAt(const std::vector<engine::Json>& trace, const std::string& name, int frame) {
  for (const engine::Json& j : trace) {
    if (j.value("watch", "") == name && j["frame"] == frame) return j["v"];
  }
  ADD_FAILURE() << "no " << name << " in frame " << frame;
  return {};
}

TEST_F(RunTimeNames, AScriptedRunNamesTheSameObjectsAlikeEveryTimeAndWatchesThemByPath) {
  const std::vector<engine::Json> first = RunScripted(7, "runtime_names_a.trace.jsonl");
  const std::vector<engine::Json> again = RunScripted(7, "runtime_names_b.trace.jsonl");
  EXPECT_EQ(first, again);
  const std::vector<std::string> names = {"/Bullet#1", "/Bullet#2", "/Gun/Casing#3", "/Bullet#1",
                                          "/Bullet#2"};
  EXPECT_EQ(Spawned(first), names);
  // Another seed moves the shots, not their names.
  const std::vector<engine::Json> other = RunScripted(8, "runtime_names_c.trace.jsonl");
  EXPECT_NE(first, other);
  EXPECT_EQ(Spawned(other), names);

  // The range's second shot, bumped by the script through its run-time path, is watched by it too; the hall
  // has a second shot of its own under that name from frame 12.
  EXPECT_EQ(WatchedAt(first, "/Bullet#2:Probe.count", 1), nullptr);
  EXPECT_EQ(WatchedAt(first, "/Bullet#2:Probe.count", 2), 0);
  EXPECT_EQ(WatchedAt(first, "/Bullet#2:Probe.count", 5), 3);
  EXPECT_EQ(WatchedAt(first, "/Bullet#2:Probe.count", 9), nullptr);
  EXPECT_EQ(WatchedAt(first, "/Bullet#2:Probe.count", 12), 0);
  EXPECT_EQ(WatchedAt(first, "/Gun/Casing#3:transform.localPosition", 2), nullptr);
  EXPECT_EQ(WatchedAt(first, "/Gun/Casing#3:transform.localPosition", 3), engine::Json::array({0, 0, 0}));
}

TEST_F(RunTimeNames, AWatchFollowsTheNameNotAnEarlierHolderOfIt) {
  test::TestWorld w(1.0 / 60.0, Assets());
  ASSERT_TRUE(w.Load("range")) << w.Errors();
  engine::Watcher watcher;
  ASSERT_EQ(watcher.Add("/Bullet#1:Probe.count"), "");
  const std::string name = watcher.Names().front();
  EXPECT_EQ(engine::Watcher::Read(w.world(), name), nullptr);
  engine::GameObject* shot = w->Instantiate(*w->FindTemplate("bullet"), {0, 0, 10}, engine::Euler(0, 0, 0));
  ASSERT_NE(shot, nullptr);
  shot->GetComponent<test::Probe>()->count = 4;
  EXPECT_EQ(engine::Watcher::Read(w.world(), name), 4);
  w->Destroy(shot);
  w.Step();
  EXPECT_EQ(engine::Watcher::Read(w.world(), name), nullptr) << "a removed shot's number is not reused";
  w->Instantiate(*w->FindTemplate("bullet"), {0, 0, 10}, engine::Euler(0, 0, 0));
  EXPECT_EQ(engine::Watcher::Read(w.world(), name), nullptr);
  ASSERT_TRUE(w.Load("range"));
  w->Instantiate(*w->FindTemplate("bullet"), {0, 0, 10}, engine::Euler(0, 0, 0));
  EXPECT_EQ(engine::Watcher::Read(w.world(), name), 0) << "the next scene's first shot";
}

}  // namespace
