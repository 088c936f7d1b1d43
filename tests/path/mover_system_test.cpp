// The mover system: which movers it steps (started, enabled, active; in and out as that changes, also in the
// middle of its own pass), in what order (creation, and before every other every-frame hook), and that the
// character's and enemies' movers are stepped by it too.
#include "path/mover_system.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/transform.h"
#include "path/enemy_path_mover.h"
#include "path/path.h"
#include "path/path_builder.h"
#include "path/path_mover.h"
#include "support/test_world.h"

namespace {

using engine::Vec3;
using railshot::MoverSystem;
using railshot::Path;
using railshot::PathMover;

// Notes the name of each mover as it reports its step, so a frame's order can be read back.
struct StepLog {
  std::vector<std::string> steps;
  struct Tap {
    StepLog* log;
    std::string name;
    void Moved() { log->steps.push_back(name); }
  };
  std::vector<std::unique_ptr<Tap>> taps;
  void Watch(PathMover& m, std::string name) {
    taps.push_back(std::make_unique<Tap>(Tap{this, std::move(name)}));
    m.OnMoving.Subscribe<&Tap::Moved>(taps.back().get());
  }
};

// Keeps the distance a mover reported with its last step (also once the mover is gone).
struct DistanceTap {
  const PathMover* mover = nullptr;
  float last = -1;
  void Moved() { last = mover->Distance(); }
};

// Reads a mover's place in its own every-frame hook.
class PlaceReader : public engine::Component {
 public:
  void Update(const engine::Frame&) override { seen.push_back(mover->transform().Position()); }
  PathMover* mover = nullptr;
  std::vector<Vec3> seen;
};

class MoverSystemTest : public ::testing::Test {
 protected:
  PathMover& AddMover(const char* name = "Mover", engine::Transform* parent = nullptr) {
    auto& m = w_->CreateObject(name, parent).AddComponent<PathMover>();
    m.SetPath(line_);
    m.SetSpeed(6);
    m.SetCurrentSpeed(6);  // 0.1 a frame at 60 frames a second
    m.StartMove();
    return m;
  }
  MoverSystem& System() { return MoverSystem::Of(w_.world()); }

  test::TestWorld w_;
  Path& line_ = test::BuildLine(w_.world(), {0, 100});
};

TEST_F(MoverSystemTest, MoversStepInCreationOrderBeforeEveryOtherUpdate) {
  // The reader was made first, so as a hook of its own the mover would have stepped after it.
  auto& reader = w_->CreateObject("Reader").AddComponent<PlaceReader>();
  PathMover& a = AddMover("A");
  PathMover& b = AddMover("B");
  PathMover& c = AddMover("C");
  reader.mover = &b;
  StepLog log;
  log.Watch(c, "C");
  log.Watch(a, "A");
  log.Watch(b, "B");
  w_.Step(2);
  EXPECT_EQ(log.steps, (std::vector<std::string>{"A", "B", "C", "A", "B", "C"}));
  // In each frame the reader saw where the mover stands after that frame's step.
  ASSERT_EQ(reader.seen.size(), 2u);
  EXPECT_EQ(reader.seen[1], b.transform().Position());
  EXPECT_NEAR(reader.seen[1].z - reader.seen[0].z, 0.1f, 1e-5f);
  // Leaving and joining again keeps a mover's place by creation.
  a.SetEnabled(false);
  w_.Step(1);
  a.SetEnabled(true);
  log.steps.clear();
  w_.Step(1);
  EXPECT_EQ(log.steps, (std::vector<std::string>{"A", "B", "C"}));
}

TEST_F(MoverSystemTest, AMoverTakesPartWhileStartedEnabledAndActive) {
  struct Case {
    const char* how;
    void (*leave)(engine::World&, PathMover&);
    void (*back)(PathMover&);  // null: it is gone for good
  };
  const Case cases[] = {
      {"disabled", [](engine::World&, PathMover& m) { m.SetEnabled(false); },
       [](PathMover& m) { m.SetEnabled(true); }},
      {"object deactivated", [](engine::World&, PathMover& m) { m.gameObject().SetActive(false); },
       [](PathMover& m) { m.gameObject().SetActive(true); }},
      {"parent deactivated",
       [](engine::World&, PathMover& m) { m.transform().Parent()->gameObject().SetActive(false); },
       [](PathMover& m) { m.transform().Parent()->gameObject().SetActive(true); }},
      {"object destroyed", [](engine::World& w, PathMover& m) { w.Destroy(&m.gameObject()); }, nullptr},
      {"component destroyed", [](engine::World& w, PathMover& m) { w.Destroy(&m); }, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    test::TestWorld w;
    Path& path = test::BuildLine(w.world(), {0, 100});
    PathMover& other = w->CreateObject("Other").AddComponent<PathMover>();
    other.SetPath(path);
    other.StartMove();
    w.Step(1);
    MoverSystem& system = MoverSystem::Of(w.world());
    ASSERT_EQ(system.Count(), 1u);

    // Made between frames: it joins with its first-frame hook, and steps in that same frame.
    engine::GameObject& holder = w->CreateObject("Holder");
    auto& m = w->CreateObject("Mover", &holder.transform()).AddComponent<PathMover>();
    m.SetPath(path);
    m.SetSpeed(6);
    m.SetCurrentSpeed(6);
    m.StartMove();
    EXPECT_FALSE(system.Contains(m));
    w.Step(1);
    EXPECT_TRUE(system.Contains(m));
    EXPECT_NEAR(m.Distance(), 0.1f, 1e-6f);

    DistanceTap tap{&m};
    m.OnMoving.Subscribe<&DistanceTap::Moved>(&tap);
    c.leave(w.world(), m);
    const float at = m.Distance();
    w.Step(1);  // a removal waits for the end of the frame: the mover's last step is in it
    const float last = tap.last;
    w.Step(3);
    if (c.back) {
      EXPECT_FALSE(system.Contains(m));
      EXPECT_EQ(m.Distance(), at);
      EXPECT_EQ(last, -1.0f);  // not a step since it left
      c.back(m);
      EXPECT_TRUE(system.Contains(m));
      w.Step(1);
      EXPECT_NEAR(m.Distance(), at + 0.1f, 1e-6f);
      EXPECT_EQ(system.Count(), 2u);
    } else {
      EXPECT_NEAR(last, at + 0.1f, 1e-6f);
      EXPECT_EQ(system.Count(), 1u);
    }
    EXPECT_TRUE(system.Contains(other));
  }
}

TEST_F(MoverSystemTest, AMoverOnAnInactiveObjectJoinsWhenTheObjectTurnsActive) {
  engine::GameObject& off = w_->CreateObject("Off");
  off.SetActive(false);
  PathMover& m = AddMover("Mover", &off.transform());
  w_.Step(5);
  EXPECT_FALSE(System().Contains(m));
  EXPECT_EQ(m.Distance(), 0.0f);
  off.SetActive(true);
  EXPECT_FALSE(System().Contains(m));  // its first-frame hook has not run yet
  w_.Step(1);
  EXPECT_TRUE(System().Contains(m));
  EXPECT_NEAR(m.Distance(), 0.1f, 1e-6f);
}

// What a mover's events do to the movers after it, within one pass.
struct Meddler {
  PathMover* self = nullptr;
  PathMover* disableLater = nullptr;
  PathMover* enableLater = nullptr;
  PathMover* enableEarlier = nullptr;
  void Moved() {
    if (disableLater) disableLater->SetEnabled(false);
    if (enableLater) enableLater->SetEnabled(true);
    if (enableEarlier) enableEarlier->SetEnabled(true);
    self->SetEnabled(false);  // and itself, from inside its own step
  }
};

TEST_F(MoverSystemTest, MoversLeavingAndJoiningDuringThePassTakeTheTurnTheirPlaceGives) {
  PathMover& early = AddMover("Early");
  PathMover& meddling = AddMover("Meddling");
  PathMover& next = AddMover("Next");
  PathMover& stopped = AddMover("Stopped");
  PathMover& resumed = AddMover("Resumed");
  StepLog log;
  log.Watch(early, "Early");
  log.Watch(meddling, "Meddling");
  log.Watch(next, "Next");
  log.Watch(stopped, "Stopped");
  log.Watch(resumed, "Resumed");
  w_.Step(1);
  early.SetEnabled(false);
  resumed.SetEnabled(false);
  Meddler meddler{&meddling, &stopped, &resumed, &early};
  meddling.OnMoving.Subscribe<&Meddler::Moved>(&meddler);
  log.steps.clear();
  w_.Step(1);
  // The one enabled behind the pass waits for the next frame; the one disabled ahead of it misses its turn;
  // the one enabled ahead of it takes its turn; leaving from inside its own step skips nobody.
  EXPECT_EQ(log.steps, (std::vector<std::string>{"Meddling", "Next", "Resumed"}));
  meddling.OnMoving.Unsubscribe<&Meddler::Moved>(&meddler);
  log.steps.clear();
  w_.Step(1);
  EXPECT_EQ(log.steps, (std::vector<std::string>{"Early", "Next", "Resumed"}));
}

// Nothing but a listener: a mover with one takes the plain step, one after another.
struct Listener {
  void Heard() {}
  void HeardPoint(railshot::PathPoint*) {}
};

// Who listens to the movers of a crowd: nobody (every step but the end's is worked in the pass), each
// mover's every step, or only its point changes.
enum class Heard { kNothing, kEveryStep, kPointChanges };

// A snaking rail and movers of every kind on it: roots and children, turning or not, two on one object; the
// trace is written to a string.
struct Crowd {
  test::TestWorld w{0.05};
  std::vector<PathMover*> movers;
  Listener listener;
  std::ostringstream trace;

  explicit Crowd(Heard heard) {
    w->trace().SetOutput(&trace);
    std::vector<test::PointDef> defs;
    for (int i = 0; i < 12; ++i) {
      test::PointDef d{{6.0f * std::sin(0.7f * i), 0.8f * std::sin(1.3f * i), 8.0f * i}};
      d.next = railshot::PathPoint::PointType::smooth;
      defs.push_back(d);
    }
    Path& path = test::BuildPath(w.world(), defs, "Snake");
    engine::GameObject& parent = w->CreateObject("Parent");
    parent.transform().SetLocalRotation(engine::Euler(0, 30, 0));
    for (int i = 0; i < 40; ++i) {
      engine::GameObject& o =
          w->CreateObject("M" + std::to_string(i), i % 7 == 3 ? &parent.transform() : nullptr);
      const int count = i % 9 == 4 ? 2 : 1;
      for (int k = 0; k < count; ++k) {
        auto& m = o.AddComponent<PathMover>();
        m.SetPath(path);
        m.SetLookDirection(i % 5 != 0);
        m.SetSpeed(3.0f + static_cast<float>(i % 4) + static_cast<float>(k));
        m.SetDistance(1.7f * static_cast<float>(i));
        m.StartMove();
        if (heard == Heard::kEveryStep) m.OnMoving.Subscribe<&Listener::Heard>(&listener);
        // Every other mover, so that heard and unheard point changes follow each other in one pass.
        if (heard == Heard::kPointChanges && i % 2 == 0)
          m.OnChangePointAction.Subscribe<&Listener::HeardPoint>(&listener);
        movers.push_back(&m);
      }
    }
  }
};

TEST(MoverSystemCrowd, HeldBackStepsPlaceAndTurnExactlyAsTheStepOneAfterAnother) {
  Crowd plain(Heard::kEveryStep);
  Crowd held(Heard::kNothing);
  Crowd someHeard(Heard::kPointChanges);
  for (int frame = 0; frame < 800; ++frame) {
    plain.w.Step(1);
    for (Crowd* crowd : {&held, &someHeard}) {
      crowd->w.Step(1);
      for (std::size_t i = 0; i < crowd->movers.size(); ++i) {
        const PathMover& a = *crowd->movers[i];
        const PathMover& b = *plain.movers[i];
        ASSERT_EQ(a.transform().Position(), b.transform().Position())
            << "mover " << i << " in frame " << frame;
        ASSERT_EQ(a.transform().Rotation(), b.transform().Rotation())
            << "mover " << i << " in frame " << frame;
        ASSERT_EQ(a.CurSegmentPoint(), b.CurSegmentPoint());
        ASSERT_EQ(a.CurControlPoint(), b.CurControlPoint()) << "mover " << i << " in frame " << frame;
        ASSERT_EQ(a.DistanceToNextPoint(), b.DistanceToNextPoint());
      }
    }
  }
  // Every mover has run off the end by now, through every point; the point changes and ends were written
  // down alike, in the same order.
  for (const PathMover* m : held.movers) EXPECT_FALSE(m->Moving());
  EXPECT_NE(plain.trace.str().find("\"path.point\""), std::string::npos);
  EXPECT_NE(plain.trace.str().find("\"path.end\""), std::string::npos);
  EXPECT_EQ(held.trace.str(), plain.trace.str());
  EXPECT_EQ(someHeard.trace.str(), plain.trace.str());
}

// Looks at two other movers when its own mover enters a point's stretch.
struct Onlooker {
  PathMover* before = nullptr;
  PathMover* after = nullptr;
  Vec3 sawBefore{-1};
  Vec3 sawAfter{-1};
  void Changed(railshot::PathPoint*) {
    sawBefore = before->transform().Position();
    sawAfter = after->transform().Position();
  }
};

TEST_F(MoverSystemTest, AnEventSeesEarlierMoversPlacedAndLaterOnesNotYet) {
  Path& line = test::BuildLine(w_.world(), {0, 10, 20}, "Line");
  PathMover& before = AddMover("Before");
  PathMover& changing = AddMover("Changing");
  PathMover& after = AddMover("After");
  changing.SetPath(line);
  changing.SetDistance(9.95f);  // reaches P1 in its first step
  Onlooker onlooker{&before, &after};
  changing.OnChangePointAction.Subscribe<&Onlooker::Changed>(&onlooker);
  w_.Step(1);
  EXPECT_EQ(changing.CurControlPoint(), 1);
  EXPECT_EQ(onlooker.sawBefore, before.transform().Position());
  EXPECT_NEAR(onlooker.sawBefore.z, 0.1f, 1e-6f);
  EXPECT_EQ(onlooker.sawAfter, Vec3(0, 0, 0));  // not stepped yet: where it was made
  EXPECT_NEAR(after.transform().Position().z, 0.1f, 1e-6f);
}

TEST_F(MoverSystemTest, EnemyMoversAreSteppedByTheSameSystem) {
  auto& enemy = w_->CreateObject("Enemy").AddComponent<railshot::EnemyPathMover>();
  enemy.SetPath(line_);
  PathMover& plain = AddMover();
  w_.Step(1);
  EXPECT_TRUE(System().Contains(enemy));
  EXPECT_TRUE(System().Contains(plain));
  EXPECT_EQ(enemy.Distance(), 0.0f);  // taking part is not moving: it waits for StartMove
  enemy.StartMove();
  w_.Step(10);
  EXPECT_GT(enemy.Distance(), 0.0f);
}

}  // namespace

namespace {

// Leaves or rejoins the system from inside a step, before the pass reaches the other movers.
struct Toggler {
  std::vector<PathMover*> off;
  std::vector<PathMover*> on;
  void Moved() {
    for (PathMover* m : off) m->SetEnabled(false);
    for (PathMover* m : on) m->SetEnabled(true);
    off.clear();
    on.clear();
  }
};

}  // namespace

TEST_F(MoverSystemTest, ValuesOutlastLeavingAndManyLeavingAtOnceKeepTheRestInOrder) {
  // Quiet movers (nobody listens to them) are stepped from the system's arrays; the first one is heard.
  PathMover& first = AddMover("First");
  std::vector<PathMover*> movers;
  for (int i = 0; i < 40; ++i) movers.push_back(&AddMover("M"));
  w_.Step(3);
  for (PathMover* m : movers) ASSERT_NEAR(m->Distance(), 0.3f, 1e-5f);

  // Every other one leaves in one frame; the others step on, and the ones that left keep their values.
  for (std::size_t i = 0; i < movers.size(); i += 2) movers[i]->SetEnabled(false);
  w_.Step(2);
  EXPECT_EQ(System().Count(), 21u);
  for (std::size_t i = 0; i < movers.size(); ++i) {
    EXPECT_NEAR(movers[i]->Distance(), i % 2 == 0 ? 0.3f : 0.5f, 1e-5f) << i;
    EXPECT_EQ(movers[i]->Moving(), true);
  }
  // Values set while out are the ones taken back in.
  movers[0]->SetDistance(7);
  movers[0]->SetEnabled(true);
  w_.Step(1);
  EXPECT_NEAR(movers[0]->Distance(), 7.1f, 1e-5f);

  // Out and back in during one pass, before its turn: it steps once in that pass, from its own values.
  Toggler toggler;
  first.OnMoving.Subscribe<&Toggler::Moved>(&toggler);
  const float before = movers[1]->Distance();
  toggler.off = {movers[1]};
  toggler.on = {movers[1]};
  w_.Step(1);
  EXPECT_NEAR(movers[1]->Distance(), before + 0.1f, 1e-5f);
  EXPECT_EQ(System().Count(), 22u);
  first.OnMoving.Unsubscribe<&Toggler::Moved>(&toggler);

  // A world's end takes every mover out.
  for (PathMover* m : movers) w_->Destroy(&m->gameObject());
  w_.Step(1);
  EXPECT_EQ(System().Count(), 1u);
}
