// The frame order of hooks, activation, removal timing, scene loads and the clocks of the first frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/allocation_counter.h"
#include "engine/scene/registry.h"
#include "engine/scene/watch.h"
#include "support/probe.h"
#include "support/test_world.h"

namespace {

using Log = std::vector<std::string>;

class Lifecycle : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ProbeLog().clear();
    test::Probe::AwakeClocks().clear();
  }
  test::TestWorld w_{1.0 / 60.0};
  Log& log_ = test::ProbeLog();
};

TEST_F(Lifecycle, FirstFrameRunsCreationForAllThenStartUpdateAndLateUpdate) {
  ASSERT_TRUE(w_.Load(test::Fixture("engine/hooks.json"))) << w_.Errors();
  EXPECT_EQ(log_, (Log{"a:Awake", "a:OnEnable", "b:Awake", "b:OnEnable", "d:Awake", "a:Start", "b:Start",
                       "a:Update", "b:Update", "a:LateUpdate", "b:LateUpdate"}));
}

TEST_F(Lifecycle, InactiveObjectsAreCreatedWhenFirstActivated) {
  ASSERT_TRUE(w_.Load(test::Fixture("engine/hooks.json"))) << w_.Errors();
  log_.clear();
  w_.Get("/A/C").SetActive(true);
  EXPECT_EQ(log_, (Log{"c:Awake", "c:OnEnable"}));
  log_.clear();
  w_.Step();
  EXPECT_EQ(log_, (Log{"c:Start", "a:Update", "b:Update", "c:Update", "a:LateUpdate", "b:LateUpdate",
                       "c:LateUpdate"}));
  log_.clear();
  w_.Get("/A").SetActive(false);  // the whole subtree stops taking part
  w_.Step();
  EXPECT_EQ(log_, (Log{"a:OnDisable", "b:OnDisable", "c:OnDisable"}));
}

TEST_F(Lifecycle, ObjectCreatedMidFrameStartsInTheNextFrame) {
  ASSERT_TRUE(w_.Load(test::Fixture("engine/hooks.json"))) << w_.Errors();
  auto* a = w_.Get("/A").GetComponent<test::Probe>();
  a->onUpdate = [](test::Probe& self) {
    auto& x = self.world().CreateObject("X").AddComponent<test::Probe>();
    x.label = "x";
    self.onUpdate = nullptr;
  };
  log_.clear();
  w_.Step();
  // Created during this frame's updates: its creation hooks at once (label set afterwards), its first-frame
  // hook only in the next frame.
  EXPECT_EQ(log_,
            (Log{"a:Update", "probe:Awake", "probe:OnEnable", "b:Update", "a:LateUpdate", "b:LateUpdate"}));
  log_.clear();
  w_.Step();
  EXPECT_EQ(log_, (Log{"x:Start", "a:Update", "b:Update", "x:Update", "a:LateUpdate", "b:LateUpdate",
                       "x:LateUpdate"}));
}

TEST_F(Lifecycle, RemovalHappensAtTheEndOfTheFrameOrAfterAGameTimeDelay) {
  struct Case {
    double delay;
    float scale;
    int frames;  // frames after the request whose end removes it (1 = the same frame)
  };
  const Case cases[] = {{0, 1, 1}, {0.5, 1, 31}, {0.5, 0.5f, 61}, {0.25, 0, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "delay " << c.delay << " scale " << c.scale);
    test::TestWorld w;
    ASSERT_TRUE(w.Load(test::Fixture("engine/hooks.json")));
    w->time().SetScale(c.scale);
    auto* b = w.Get("/A/B").GetComponent<test::Probe>();
    int requestFrame = -1;
    b->onUpdate = [&](test::Probe& self) {
      if (requestFrame < 0) {
        requestFrame = static_cast<int>(self.world().time().FrameCount());
        self.world().Destroy(&self.gameObject(), c.delay);
        EXPECT_NE(self.world().Find("/A/B"), nullptr);  // still there for the rest of this frame
      }
    };
    int removedAfter = -1;
    for (int i = 0; i < 200 && removedAfter < 0; ++i) {
      w.Step();
      if (!w->Find("/A/B")) removedAfter = static_cast<int>(w->time().FrameCount()) - requestFrame + 1;
    }
    EXPECT_EQ(removedAfter, c.frames);
    if (c.frames > 0) {
      EXPECT_EQ(test::ProbeLog().back(), "b:OnDestroy");
    }
    test::ProbeLog().clear();
  }
}

TEST_F(Lifecycle, ARemovedObjectReadsAsAbsentThroughItsReferences) {
  ASSERT_TRUE(w_.Load(test::Fixture("engine/hooks.json")));
  engine::Ref<engine::GameObject> b(&w_.Get("/A/B"));
  engine::Ref<test::Probe> probe(b->GetComponent<test::Probe>());
  engine::Ref<engine::Transform> t(&b->transform());
  w_->Destroy(&w_.Get("/A"));  // takes the subtree
  EXPECT_TRUE(b && probe && t);
  w_.Step();
  EXPECT_FALSE(b);
  EXPECT_FALSE(probe);
  EXPECT_FALSE(t);
  EXPECT_EQ(w_->Find("/A"), nullptr);
  EXPECT_NE(w_->Find("/D"), nullptr);
}

TEST_F(Lifecycle, SceneLoadsRemoveEverythingButPersistentObjectsAndLeaveNoStaticSubscribers) {
  ASSERT_TRUE(w_.Load(test::Fixture("engine/hooks.json"))) << w_.Errors();
  EXPECT_EQ(engine::Watcher::Read(w_.world(), "event:Probe.OnStatic"), 2);  // a and b are enabled
  auto& keeper = w_->CreateObject("Keeper");
  keeper.AddComponent<test::Probe>().label = "keeper";
  w_->DontDestroyOnLoad(&keeper);
  EXPECT_EQ(test::Probe::OnStatic.Count(), 3u);

  for (int reload = 0; reload < 3; ++reload) {
    ASSERT_TRUE(w_.Load(test::Fixture("engine/hooks.json")));
    EXPECT_EQ(test::Probe::OnStatic.Count(), 3u) << "reload " << reload;
  }
  ASSERT_TRUE(w_.Load(test::Fixture("engine/empty.json")));
  EXPECT_EQ(test::Probe::OnStatic.Count(), 1u);
  EXPECT_NE(w_->Find("/Keeper#1"), nullptr);
  EXPECT_EQ(w_->Find("/A"), nullptr);
}

TEST_F(Lifecycle, DestroyingTheWorldUnsubscribesEverything) {
  {
    test::TestWorld w;
    ASSERT_TRUE(w.Load(test::Fixture("engine/hooks.json")));
    EXPECT_EQ(test::Probe::OnStatic.Count(), 2u);
  }
  EXPECT_EQ(test::Probe::OnStatic.Count(), 0u);
}

TEST_F(Lifecycle, ClocksOfTheFirstFrame) {
  test::TestWorld w(0.05);
  w->LoadScene(test::Fixture("engine/hooks.json"));
  w.Step();
  ASSERT_FALSE(test::Probe::AwakeClocks().empty());
  for (const auto& c : test::Probe::AwakeClocks()) {
    EXPECT_EQ(c.game, 0.0);
    EXPECT_EQ(c.real, 0.0);
    EXPECT_EQ(c.frame, 1u);
  }
  EXPECT_EQ(w->time().FrameCount(), 1u);
  EXPECT_DOUBLE_EQ(w->time().RealTime(), 0.05);
  EXPECT_DOUBLE_EQ(w->time().GameTime(), 0.05);
  EXPECT_FLOAT_EQ(w->time().Delta(), 0.05f);
  w->time().SetScale(0.2f);
  w.Step();
  EXPECT_FLOAT_EQ(w->time().Delta(), 0.01f);
  EXPECT_FLOAT_EQ(w->time().RealDelta(), 0.05f);
  EXPECT_NEAR(w->time().GameTime(), 0.06, 1e-9);
  EXPECT_DOUBLE_EQ(w->time().RealTime(), 0.1);
}

// A stall of the wall clock is capped at a third of a second; a fixed clock's delta is used as it is, or a
// headless run at 0.4 s per frame would quietly run at a third.
TEST_F(Lifecycle, OnlyTheWallClockCapsItsDelta) {
  test::TestWorld w(0.4);
  w.Step(2);
  EXPECT_DOUBLE_EQ(w->time().RealDeltaPrecise(), 0.4);
  EXPECT_DOUBLE_EQ(w->time().RealTime(), 0.8);

  using std::chrono::milliseconds;
  engine::RealClock::TimePoint now{};
  engine::RealClock wall([&now] { return now; });
  EXPECT_EQ(wall.NextDelta(), 0.0);  // the first frame
  now += milliseconds(250);
  EXPECT_DOUBLE_EQ(wall.NextDelta(), 0.25);
  now += milliseconds(2000);
  EXPECT_DOUBLE_EQ(wall.NextDelta(), engine::RealClock::kMaxDelta);
  EXPECT_DOUBLE_EQ(wall.NextDelta(), 0.0);  // no time passed
}

TEST_F(Lifecycle, FindingCompanionsOnSelfDescendantsAndAncestors) {
  ASSERT_TRUE(w_.Load(test::Fixture("engine/hooks.json")));
  engine::GameObject& a = w_.Get("/A");
  engine::GameObject& b = w_.Get("/A/B");
  std::vector<test::Probe*> all;
  a.GetComponentsInChildren(all);
  ASSERT_EQ(all.size(), 2u);  // the inactive C is skipped
  EXPECT_EQ(all[0]->label, "a");
  EXPECT_EQ(all[1]->label, "b");
  all.clear();
  a.GetComponentsInChildren(all, /*includeInactive=*/true);
  EXPECT_EQ(all.size(), 3u);
  EXPECT_EQ(b.GetComponentInParent<test::Probe>()->label, "b");
  EXPECT_EQ(w_.Get("/A/C").GetComponentInParent<test::Probe>()->label, "c");
  EXPECT_EQ(w_.Get("/D").GetComponentInChildren<test::Probe>()->label, "d");
}

}  // namespace

namespace subscriptions {

// Listens to a static event and to an event of another component for as long as it exists.
struct Source : engine::Component {
  engine::Event<int> OnValue;
};
struct Listener : engine::Component {
  static inline engine::Event<> OnGlobal;
  engine::Ref<Source> source;
  int heard = 0;
  void Start() override {
    Subscribe<&Listener::Global>(OnGlobal);
    Subscribe<&Listener::Value>(*source, source->OnValue);
  }
  void Global() { ++heard; }
  void Value(int v) { heard += v; }
};

TEST(Subscriptions, AComponentsSubscriptionsEndWithItEvenWhenTheSourceWentFirst) {
  test::TestWorld w;
  auto& source = w->CreateObject("Source").AddComponent<Source>();
  auto& listener = w->CreateObject("Listener").AddComponent<Listener>();
  listener.source = &source;
  w.Step();
  Listener::OnGlobal.Raise();
  source.OnValue.Raise(10);
  EXPECT_EQ(listener.heard, 11);
  EXPECT_EQ(source.OnValue.Count(), 1u);

  // The source is freed first; then the listener goes: it must not touch the freed event.
  w->Destroy(&source.gameObject());
  w.Step(2);
  w->Destroy(&listener.gameObject());
  EXPECT_EQ(Listener::OnGlobal.Count(), 1u);  // removal is at the end of the frame
  w.Step();
  EXPECT_EQ(Listener::OnGlobal.Count(), 0u);
  Listener::OnGlobal.Raise();  // nothing left to call
}

}  // namespace subscriptions

namespace removal {

// Looks at the world from its destroy hook, while the rest of its removal batch is still going: the roots
// removed before it in the batch read as gone, by Find and in the root list, which no longer holds them.
class Witness : public engine::Component {
 public:
  void OnDestroy() override {
    engine::World& w = world();
    for (const std::string& path : removedPaths) {
      if (w.Find(path) != nullptr) ++sightings;
    }
    for (const engine::GameObject* r : w.Roots()) {
      if (!r->Alive() ||
          std::find(removedPaths.begin(), removedPaths.end(), "/" + r->Name()) != removedPaths.end())
        ++sightings;
    }
    removedPaths.push_back(transform().Path());
    if (spawn) w.CreateObject("Late");
  }
  bool spawn = false;
  static inline std::vector<std::string> removedPaths;
  static inline int sightings = 0;
};

TEST(Removal, ManyRootsRemovedInOneFrameLeaveTheOthersInTheirOrder) {
  struct Case {
    const char* label;
    std::function<bool(int)> removed;  // which of the roots, by creation order, go
  };
  const Case cases[] = {
      {"every other one", [](int i) { return i % 2 == 0; }},
      {"all but the last", [](int i) { return i != 299; }},
      {"the first and the last", [](int i) { return i == 0 || i == 299; }},
      {"a run in the middle", [](int i) { return i >= 100 && i < 200; }},
      {"all", [](int) { return true; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    test::TestWorld w;
    std::vector<engine::GameObject*> roots;
    for (int i = 0; i < 300; ++i) {
      engine::GameObject& o = w->CreateObject("Root");
      o.AddComponent<Witness>().spawn = i == 150;
      if (i % 3 == 0) w->CreateObject("Child", &o.transform());
      roots.push_back(&o);
    }
    w.Step();
    Witness::removedPaths.clear();
    Witness::sightings = 0;
    std::vector<std::string> kept;
    int gone = 0;
    // Requested from the back, so that the batch runs in another order than the list's.
    for (int i = 299; i >= 0; --i) {
      if (c.removed(i)) {
        w->Destroy(roots[static_cast<std::size_t>(i)]);
        ++gone;
      }
    }
    for (int i = 0; i < 300; ++i) {
      if (!c.removed(i)) kept.push_back(roots[static_cast<std::size_t>(i)]->Name());
    }
    const bool spawned = c.removed(150);
    if (spawned) kept.push_back("Late#" + std::to_string(300 + 100 + 1));
    w.Step();

    std::vector<std::string> names;
    for (const engine::GameObject* r : w->Roots()) {
      EXPECT_TRUE(r->Alive());
      names.push_back(r->Name());
    }
    EXPECT_EQ(names, kept);
    EXPECT_EQ(Witness::sightings, 0);
    EXPECT_EQ(Witness::removedPaths.size(), static_cast<std::size_t>(gone));
    // The kept roots and their children, and the object made in a destroy hook.
    std::size_t objects = 0;
    for (int i = 0; i < 300; ++i) {
      if (!c.removed(i)) objects += i % 3 == 0 ? 2 : 1;
    }
    EXPECT_EQ(w->ObjectCount(), objects + (spawned ? 1 : 0));
    if (spawned) {
      EXPECT_NE(w->Find("/" + kept.back()), nullptr);
    }
  }
}

// Runs a test's look at the world from its disable and destroy hooks, while its removal batch is going.
class Onlooker : public engine::Component {
 public:
  void OnDisable() override {
    if (look) look(*this, "OnDisable");
  }
  void OnDestroy() override {
    if (look) look(*this, "OnDestroy");
  }
  std::function<void(Onlooker&, const char*)> look;
};

// The names of a transform's children, read through the count and the index.
std::vector<std::string> ChildNames(const engine::Transform& t) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < t.ChildCount(); ++i) names.push_back(t.Child(i)->gameObject().Name());
  return names;
}

std::string Joined(const std::vector<std::string>& names) {
  std::string s;
  for (const std::string& n : names) s += (s.empty() ? "" : " ") + n;
  return s;
}

// Every child's sibling index is its place in the list walked by Children().
bool IndicesMatch(const engine::Transform& t) {
  int i = 0;
  for (const engine::Transform* c : t.Children()) {
    if (c->SiblingIndex() != i++) return false;
  }
  return static_cast<std::size_t>(i) == t.ChildCount();
}

// The family fixture loaded into a fresh world, with a log for the onlookers.
struct Family {
  Family() {
    EXPECT_TRUE(w.Load(test::Fixture("engine/family.json"))) << w.Errors();
    parent = w->Find("/Parent");
    for (std::size_t i = 0; parent && i < parent->transform().ChildCount(); ++i)
      children.push_back(&parent->transform().Child(i)->gameObject());
  }
  bool Loaded() const { return parent && children.size() == 8; }
  engine::GameObject& Child(int i) { return *children[static_cast<std::size_t>(i)]; }
  // An onlooker on every object of the parent's subtree that logs "Name:Hook".
  void WatchAll() {
    std::vector<engine::GameObject*> all{parent};
    for (std::size_t i = 0; i < all.size(); ++i) {
      for (engine::Transform* c : all[i]->transform().Children()) all.push_back(&c->gameObject());
    }
    for (engine::GameObject* o : all) {
      o->AddComponent<Onlooker>().look = [this](Onlooker& me, const char* hook) {
        log.push_back(me.gameObject().Name() + ":" + hook);
      };
    }
  }
  test::TestWorld w;
  engine::GameObject* parent = nullptr;
  std::vector<engine::GameObject*> children;
  std::vector<std::string> log;
};

TEST(RemovalOfChildren, ChildrenRemovedInOneFrameLeaveTheOthersInTheirOrder) {
  struct Case {
    const char* label;
    std::function<bool(int)> removed;  // which of C0..C7 go
  };
  const Case cases[] = {
      {"every other one", [](int i) { return i % 2 == 0; }},
      {"all but the last", [](int i) { return i != 7; }},
      {"the first and the last", [](int i) { return i == 0 || i == 7; }},
      {"a run in the middle, with the one that has children", [](int i) { return i >= 1 && i < 5; }},
      {"all", [](int) { return true; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Family f;
    ASSERT_TRUE(f.Loaded());
    engine::Transform& parent = f.parent->transform();
    // Requested from the back, so that the batch runs in another order than the list's; the first one to go
    // makes a new child of the parent in its destroy hook, which joins after the children still there.
    bool spawnPlaced = false;
    for (int i = 7; i >= 0; --i) {
      if (!c.removed(i)) continue;
      Onlooker& watch = f.Child(i).AddComponent<Onlooker>();
      if (!spawnPlaced) {
        watch.look = [&parent](Onlooker& me, const char* hook) {
          if (std::string(hook) == "OnDestroy") me.world().CreateObject("Late", &parent);
        };
        spawnPlaced = true;
      }
      f.w->Destroy(&f.Child(i));
    }
    std::vector<std::string> kept;
    for (int i = 0; i < 8; ++i) {
      if (!c.removed(i)) kept.push_back("C" + std::to_string(i));
    }
    const std::size_t survivors = kept.size();
    kept.push_back("Late#1");
    f.w.Step();

    EXPECT_EQ(ChildNames(parent), kept);
    EXPECT_TRUE(IndicesMatch(parent));
    for (int i = 0; i < 8; ++i) {
      EXPECT_EQ(f.w->Find("/Parent/C" + std::to_string(i)) != nullptr, !c.removed(i)) << "C" << i;
    }
    EXPECT_NE(f.w->Find("/Parent/Late#1"), nullptr);
    EXPECT_EQ(f.w->Find("/Parent/C1/G0") != nullptr, !c.removed(1));
    // Parent, Other, the survivors (C1 with its two), and the late one.
    EXPECT_EQ(f.w->ObjectCount(), 2 + survivors + (c.removed(1) ? 0 : 2) + 1);
  }
}

TEST(RemovalOfChildren, HooksInTheBatchSeeOnlyTheChildrenThatAreLeft) {
  // Each removed child looks at its parent and a survivor from both hooks: the children removed before it
  // in the batch have left the list; its own place and the survivor's count only the ones still there.
  Family f;
  ASSERT_TRUE(f.Loaded());
  for (int i : {1, 3, 5}) {
    f.Child(i).AddComponent<Onlooker>().look = [&f](Onlooker& me, const char* hook) {
      const engine::Transform& parent = *me.transform().Parent();
      f.log.push_back(me.gameObject().Name() + ":" + hook + " n=" + std::to_string(parent.ChildCount()) +
                      " at=" + std::to_string(me.transform().SiblingIndex()) +
                      " C6at=" + std::to_string(f.Child(6).transform().SiblingIndex()) + " [" +
                      Joined(ChildNames(parent)) + "] C1=" + (me.world().Find("/Parent/C1") ? "1" : "0") +
                      (IndicesMatch(parent) ? "" : " indices differ"));
    };
    f.w->Destroy(&f.Child(i));
  }
  f.w.Step();
  const std::vector<std::string> expected = {
      "C1:OnDisable n=8 at=1 C6at=6 [C0 C1 C2 C3 C4 C5 C6 C7] C1=1",
      "C1:OnDestroy n=8 at=1 C6at=6 [C0 C1 C2 C3 C4 C5 C6 C7] C1=1",
      "C3:OnDisable n=7 at=2 C6at=5 [C0 C2 C3 C4 C5 C6 C7] C1=0",
      "C3:OnDestroy n=7 at=2 C6at=5 [C0 C2 C3 C4 C5 C6 C7] C1=0",
      "C5:OnDisable n=6 at=3 C6at=4 [C0 C2 C4 C5 C6 C7] C1=0",
      "C5:OnDestroy n=6 at=3 C6at=4 [C0 C2 C4 C5 C6 C7] C1=0",
  };
  EXPECT_EQ(f.log, expected);
  EXPECT_EQ(ChildNames(f.parent->transform()), (std::vector<std::string>{"C0", "C2", "C4", "C6", "C7"}));
}

TEST(RemovalOfChildren, AParentAndSomeOfItsChildrenRemovedInOneFrame) {
  struct Case {
    const char* label;
    std::vector<int> requests;            // child numbers, -1 for the parent
    std::vector<std::string> parentSees;  // from its destroy hook
  };
  const Case cases[] = {
      {"children first", {2, 4, -1}, {"C0", "C1", "C3", "C5", "C6", "C7"}},
      {"parent first", {-1, 2, 4}, {"C0", "C1", "C2", "C3", "C4", "C5", "C6", "C7"}},
      {"one before, one after", {2, -1, 4}, {"C0", "C1", "C3", "C4", "C5", "C6", "C7"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Family f;
    ASSERT_TRUE(f.Loaded());
    f.WatchAll();
    std::vector<std::string> parentSaw;
    f.parent->AddComponent<Onlooker>().look = [&parentSaw](Onlooker& me, const char* hook) {
      if (std::string(hook) == "OnDestroy") parentSaw = ChildNames(me.transform());
    };
    // Children that go on their own before the parent have both hooks first; then the parent's subtree as
    // its removal walks it (parents first, siblings in order), disable hooks before destroy hooks.
    std::vector<std::string> alone;
    for (int r : c.requests) {
      if (r < 0) break;
      alone.push_back("C" + std::to_string(r));
    }
    std::vector<std::string> expected;
    for (const std::string& a : alone) {
      expected.push_back(a + ":OnDisable");
      expected.push_back(a + ":OnDestroy");
    }
    for (const char* hook : {":OnDisable", ":OnDestroy"}) {
      for (const char* n : {"Parent", "C0", "C1", "G0", "G1", "C2", "C3", "C4", "C5", "C6", "C7"}) {
        if (std::find(alone.begin(), alone.end(), n) == alone.end())
          expected.push_back(n + std::string(hook));
      }
    }
    for (int r : c.requests) f.w->Destroy(r < 0 ? f.parent : &f.Child(r));
    f.w.Step();
    EXPECT_EQ(f.log, expected);
    EXPECT_EQ(parentSaw, c.parentSees);
    ASSERT_EQ(f.w->Roots().size(), 1u);
    EXPECT_EQ(f.w->Roots().front()->Name(), "Other");
    EXPECT_EQ(f.w->ObjectCount(), 1u);
    f.w.Step();  // nothing goes a second time
    EXPECT_EQ(f.log, expected);
  }
}

TEST(RemovalOfChildren, ChildrenRemovedWhileTheirParentIsMoved) {
  struct Case {
    const char* label;
    int mover;          // whose hook moves the parent under Other
    const char* hook;   // which hook of it
    bool alsoMoveLast;  // the hook also takes C7 out to the scene root
    std::vector<std::string> parentHadWhenMoved;
  };
  const Case cases[] = {
      {"moved in the first one's destroy hook",
       1,
       "OnDestroy",
       false,
       {"C0", "C1", "C2", "C3", "C4", "C5", "C6", "C7"}},
      {"moved once the first has gone", 3, "OnDisable", false, {"C0", "C2", "C3", "C4", "C5", "C6", "C7"}},
      {"moved, and a survivor taken out beside the gaps",
       3,
       "OnDestroy",
       true,
       {"C0", "C2", "C3", "C4", "C5", "C6", "C7"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Family f;
    ASSERT_TRUE(f.Loaded());
    engine::GameObject& other = f.w.Get("/Other");
    std::vector<std::string> hadWhenMoved;
    f.Child(c.mover).AddComponent<Onlooker>().look = [&](Onlooker&, const char* hook) {
      if (std::string(hook) != c.hook) return;
      f.parent->transform().SetParent(&other.transform());
      hadWhenMoved = ChildNames(f.parent->transform());
      if (c.alsoMoveLast) f.Child(7).transform().SetParent(nullptr);
    };
    for (int i : {1, 3, 5}) f.w->Destroy(&f.Child(i));
    f.w.Step();

    EXPECT_EQ(hadWhenMoved, c.parentHadWhenMoved);
    std::vector<std::string> left = {"C0", "C2", "C4", "C6"};
    if (!c.alsoMoveLast) left.push_back("C7");
    EXPECT_EQ(ChildNames(f.parent->transform()), left);
    EXPECT_TRUE(IndicesMatch(f.parent->transform()));
    EXPECT_EQ(ChildNames(other.transform()), std::vector<std::string>{"Parent"});
    EXPECT_EQ(f.parent->transform().SiblingIndex(), 0);
    EXPECT_NE(f.w->Find("/Other/Parent/C4"), nullptr);
    EXPECT_EQ(f.w->Find("/Other/Parent/C3"), nullptr);
    EXPECT_EQ(f.w->Find("/Parent"), nullptr);
    std::vector<std::string> roots;
    for (const engine::GameObject* r : f.w->Roots()) roots.push_back(r->Name());
    const std::vector<std::string> rootsLeft =
        c.alsoMoveLast ? std::vector<std::string>{"Other", "C7"} : std::vector<std::string>{"Other"};
    EXPECT_EQ(roots, rootsLeft);
  }
}

// Frames that make nothing and remove more objects than any frame before: roots with their children, and
// children taken one by one from a parent that goes in the next frame. Each round removes more than the
// room the world starts with, so the removal lists must have grown with the objects, not in these frames.
TEST(Removal, FramesThatRemoveMoreThanEverBeforeAllocateNothing) {
  test::TestWorld w;
  w.Step(3);  // the physics world's first steps take its solver's room (malloc, counted under the sanitizer)
  const std::size_t rootsBefore = w->Roots().size();
  for (const int count : {100, 300, 700}) {
    SCOPED_TRACE(count);
    std::vector<engine::GameObject*> roots;
    std::vector<engine::GameObject*> children;
    roots.reserve(count);
    children.reserve(count);
    for (int i = 0; i < count; ++i) {
      roots.push_back(&w->CreateObject("Root"));
      w->CreateObject("Child", &roots.back()->transform());
    }
    engine::GameObject& big = w->CreateObject("Big");
    for (int i = 0; i < count; ++i) children.push_back(&w->CreateObject("Part", &big.transform()));
    w.Step();
    const std::size_t held = w->ObjectCount();
    const uint64_t made = w->ObjectsMade();
    const uint64_t before = railshot::AllocationsOnThisThread();
    for (engine::GameObject* r : roots) w->Destroy(r);
    for (std::size_t i = 0; i < children.size(); i += 2) w->Destroy(children[i]);
    w.Step();
    const std::size_t afterFirst = w->ObjectCount();
    w->Destroy(&big);
    w.Step();
    EXPECT_EQ(w->Roots().size(),
              rootsBefore);  // read before counting: compacting the root list is part of it
    const uint64_t allocations = railshot::AllocationsOnThisThread() - before;
    ASSERT_EQ(w->ObjectsMade(), made);
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(afterFirst,
              held - 2 * static_cast<std::size_t>(count) - static_cast<std::size_t>(count + 1) / 2);
    EXPECT_EQ(w->ObjectCount(), held - 3 * static_cast<std::size_t>(count) - 1);
  }
}

}  // namespace removal
