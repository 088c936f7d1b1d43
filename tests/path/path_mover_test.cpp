// Movers: acceleration on scaled time, the frame order at the end of the path, staying put until started,
// placing without moving, slow motion and a frozen clock, the trace events, and the trigger and encounter
// data.
#include "path/path_mover.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "encounters/action.h"
#include "path/enemy_path_mover.h"
#include "path/path.h"
#include "path/path_builder.h"
#include "path/path_trigger.h"
#include "support/fields.h"
#include "support/partial_world.h"
#include "support/test_world.h"

namespace {

using engine::Vec3;
using railshot::Path;
using railshot::PathMover;
using railshot::PathPoint;

// Writes down every event of one mover, with where the mover's object stood and faced at that moment.
struct MoverLog {
  PathMover* mover = nullptr;
  // The three lists grow together in Note, so one index gives an event and the place and facing it
  // was heard at.
  std::vector<std::string> events;
  std::vector<Vec3> positions;
  std::vector<Vec3> forwards;

  // Call once per log, after which the log must stay where it is: the mover's events are bound to
  // this address. Events raised before the call are not recorded.
  void Watch(PathMover& m) {
    mover = &m;
    m.OnChangePointAction.Subscribe<&MoverLog::Changed>(this);
    m.OnChangePointWithNextAction.Subscribe<&MoverLog::ChangedWithNext>(this);
    m.OnEndPathAction.Subscribe<&MoverLog::Ended>(this);
    m.OnMoving.Subscribe<&MoverLog::Moved>(this);
  }
  void Note(std::string what) {
    events.push_back(std::move(what));
    positions.push_back(mover->transform().Position());
    forwards.push_back(mover->transform().Forward());
  }
  void Changed(PathPoint* p) { Note("change " + p->gameObject().Name()); }
  void ChangedWithNext(PathPoint* p, PathPoint* n) {
    Note("change " + p->gameObject().Name() + " then " + (n ? n->gameObject().Name() : "none"));
  }
  // The mover must already have stopped, with its speed at zero, when the end is raised. If not,
  // the text differs and the tests that expect a plain "end" fail.
  void Ended() { Note(mover->Moving() || mover->Speed() != 0 ? "end while moving" : "end"); }
  void Moved() { Note("moving"); }
};

class PathMoverTest : public ::testing::Test {
 protected:
  // Goes through CreateObject rather than test::AddObject, so the name carries a run-time number.
  // The mover gets its path but is not started; each test does that when its speeds are set.
  PathMover& AddMover(Path& path, const char* name = "Mover") {
    engine::GameObject& o = w_->CreateObject(name);
    auto& m = o.AddComponent<PathMover>();
    m.SetPath(path);
    return m;
  }

  // Declared before line_, since members are initialised in this order and the line is built
  // inside this world.
  test::TestWorld w_;
  Path& line_ = test::BuildLine(w_.world(), {0, 10, 20, 30});
};

// The speed grows by 8 per second up to a target of 5. A step of 0.125 adds 1, so 5 frames do it;
// 0.1 adds 0.8, giving 4.8 after six frames and the target in the seventh; 1/60 needs 37.5 frames,
// so 38. The first step has to start the mover and accelerate it, or each count would be one
// higher.
TEST_F(PathMoverTest, DefaultsReachFullSpeedInTheFrameThatPassesFiveEighthsOfASecond) {
  struct Case {
    double dt;
    int frames;
  };
  // 5 / 8 = 0.625 s of game time.
  const Case cases[] = {{0.125, 5}, {0.1, 7}, {1.0 / 60, 38}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dt);
    test::TestWorld w(c.dt);
    // Long enough that the end of the path, which would zero the speed, is never reached here.
    Path& path = test::BuildLine(w.world(), {0, 1000});
    auto& m = w->CreateObject("Mover").AddComponent<PathMover>();
    m.SetPath(path);
    m.SetMoveOnStart(true);
    int frames = 0;
    // The cap of 1000 frames turns a mover that never gets up to speed into a failed count instead
    // of an endless loop.
    while (m.Speed() < m.TargetSpeed() && frames < 1000) {
      w.Step(1);
      ++frames;
    }
    EXPECT_EQ(frames, c.frames);
    // Exact equality holds because the last increase is cut off at the target: 4.8 + 0.8 gives 5,
    // not 5.6.
    EXPECT_EQ(m.Speed(), 5.0f);
  }
}

// SetSpeed changes the target and SetCurrentSpeed the speed itself. At 0.125 s a frame the speed
// drops by 1, so 18 frames lead from 20 to 2. They cover 23.625 of the line's 30 units, so the end
// does not interfere.
TEST_F(PathMoverTest, LoweringTheTargetSlowsAtTheSameAcceleration) {
  w_.SetDelta(0.125);
  auto& m = AddMover(line_);
  m.SetSpeed(20);
  m.SetCurrentSpeed(20);
  m.StartMove();
  m.SetSpeed(2);
  std::vector<float> speeds;
  for (int i = 0; i < 20 && m.Speed() > 2; ++i) {
    w_.Step(1);
    speeds.push_back(m.Speed());
  }
  EXPECT_EQ(speeds, (std::vector<float>{19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2}));
}

TEST_F(PathMoverTest, ReachingTheEndRaisesChangeThenEndThenPlacesTurnsAndReportsMoving) {
  auto& m = AddMover(line_);
  m.SetLookDirection(true);
  m.transform().SetPosition({0, 0, 15});
  // Faces away from the path's +z, so that the log can tell whether the turn came before or after
  // an event.
  m.transform().SetForward({1, 0, 0});
  // Distance, point and piece are set to agree: 15 lies in piece 1, from 10 to 20, which belongs
  // to P1.
  m.SetDistance(15);
  m.SetCurControlPoint(1);
  m.SetCurSegmentPoint(1);
  m.SetSpeed(1200);
  m.SetCurrentSpeed(1200);  // 20 units in one frame: into P2's stretch and past the end
  m.StartMove();
  MoverLog log;
  log.Watch(m);
  w_.Step(1);
  ASSERT_EQ(log.events, (std::vector<std::string>{"change P2", "change P2 then P3", "end", "moving"}));
  // The end is heard before the object is placed and turned.
  EXPECT_EQ(log.positions[2], Vec3(0, 0, 15));
  EXPECT_NEAR(log.forwards[2].x, 1.0f, 1e-6f);
  EXPECT_EQ(log.positions[3], Vec3(0, 0, 30));
  // Asks only that the turn towards +z has begun, not that it is complete.
  EXPECT_GT(log.forwards[3].z, 0.0f);
  EXPECT_FALSE(m.Moving());
  EXPECT_EQ(m.Speed(), 0.0f);
  // The last piece belongs to P2, so P3 never becomes the current point, even at the end.
  EXPECT_EQ(m.CurControlPoint(), 2);
  // Stopped: nothing more happens.
  w_.Step(5);
  EXPECT_EQ(log.events.size(), 4u);
}

TEST_F(PathMoverTest, AMoverThatIsNeverStartedStaysAndRaisesNothing) {
  auto& m = AddMover(line_);
  // A spot off the line, so that being placed on the path at all would show.
  m.transform().SetPosition({5, 5, 5});
  MoverLog log;
  log.Watch(m);
  w_.Step(60);
  EXPECT_TRUE(log.events.empty());
  EXPECT_EQ(m.Distance(), 0.0f);
  EXPECT_EQ(m.transform().Position(), Vec3(5, 5, 5));
}

TEST_F(PathMoverTest, SetPositionPlacesWithoutMoving) {
  auto& m = AddMover(line_);
  m.SetLookDirection(true);
  MoverLog log;
  log.Watch(m);
  m.SetPosition(0);
  EXPECT_EQ(m.transform().Position(), Vec3(0, 0, 0));
  EXPECT_NEAR(m.transform().Forward().z, 1.0f, 1e-6f);
  EXPECT_TRUE(log.events.empty());
  // The argument is a share of the length: half of 30 is 15. That lands in P1's piece, so the
  // point change is raised even though the mover is not running, while Distance() stays at 0.
  m.SetPosition(0.5f);
  EXPECT_EQ(m.transform().Position(), Vec3(0, 0, 15));
  EXPECT_EQ(m.Distance(), 0.0f);
  EXPECT_FALSE(m.Moving());
  EXPECT_EQ(log.events, std::vector<std::string>({"change P1", "change P1 then P2"}));

  // On a path of length 0 the end is all there is.
  Path& dot = test::BuildLine(w_.world(), {4}, "Dot");
  auto& d = AddMover(dot, "OnDot");
  MoverLog dotLog;
  dotLog.Watch(d);
  d.SetPosition(0);
  EXPECT_EQ(dotLog.events, std::vector<std::string>{"end"});
  EXPECT_EQ(d.transform().Position(), Vec3(0, 0, 4));
}

TEST_F(PathMoverTest, DistanceFollowsTheTimeScaleAndAFrozenClockHoldsTheMoverStill) {
  struct Case {
    float scale;
    float distance;  // after 10 frames of 0.1 s at full speed 5
  };
  const Case cases[] = {{1, 5}, {0.2f, 1}, {0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale);
    test::TestWorld w(0.1);
    Path& path = test::BuildLine(w.world(), {0, 100});
    auto& m = w->CreateObject("Mover").AddComponent<PathMover>();
    m.SetPath(path);
    // Starting at full speed keeps acceleration out of the sums: 10 frames of 0.1 s at 5 give 5
    // units, and at scale 0.2 they give 1.
    m.SetCurrentSpeed(m.TargetSpeed());
    m.StartMove();
    // One unscaled frame puts the object on the path first, so the position compared below is one
    // the mover itself chose.
    w.Step(1);
    const float start = m.Distance();
    const Vec3 at = m.transform().Position();
    w->time().SetScale(c.scale);
    w.Step(10);
    EXPECT_NEAR(m.Distance() - start, c.distance, 1e-4f);
    if (c.scale == 0) {
      EXPECT_EQ(m.Distance(), start);
      EXPECT_EQ(m.transform().Position(), at);
      // A frozen clock is not a stop: the speed is kept, whereas StopMove would set it to zero.
      EXPECT_EQ(m.Speed(), 5.0f);
    }
  }
}

TEST_F(PathMoverTest, StopKeepsTheDistanceAndARestartAcceleratesFromRest) {
  w_.SetDelta(0.125);
  auto& m = AddMover(line_);
  m.StartMove();
  // Speeds 1 to 5, then three frames at 5, add up to 3.75 units, well short of the end.
  w_.Step(8);
  m.StopMove();
  const float stoppedAt = m.Distance();
  w_.Step(3);
  EXPECT_EQ(m.Distance(), stoppedAt);
  EXPECT_EQ(m.Speed(), 0.0f);
  m.StartMove();
  w_.Step(1);
  EXPECT_EQ(m.Speed(), 1.0f);
  // The speed is raised before the move, so the first frame already covers 1 * 0.125. These steps
  // are exact in binary, which allows comparing without a tolerance.
  EXPECT_EQ(m.Distance(), stoppedAt + 0.125f);
}

TEST_F(PathMoverTest, TraceNamesTheMoverAtEachPointAndAtTheEnd) {
  std::ostringstream out;
  w_->trace().SetOutput(&out);
  // Made at run time after the line's 13 objects (root, 4 points, 8 handles): the trace names it by its
  // run-time name.
  auto& m = AddMover(line_, "Runner");
  m.SetSpeed(60);
  m.SetCurrentSpeed(60);
  m.StartMove();
  // At one unit a frame the end comes after about 30 frames; the rest show that a stopped mover
  // traces nothing more.
  w_.Step(60);
  std::vector<engine::Json> events;
  std::istringstream lines(out.str());
  for (std::string line; std::getline(lines, line);) {
    engine::Json j = engine::Json::parse(line);
    // Lines without "ev" are not events and are skipped. The frame and time stamps are removed so
    // that only the content is compared.
    if (j.contains("ev")) {
      j.erase("frame");
      j.erase("t");
      j.erase("gt");
      events.push_back(j);
    }
  }
  EXPECT_EQ(events, (std::vector<engine::Json>{
                        engine::Json::parse(R"({"ev": "path.point", "mover": "/Runner#14", "id": 1})"),
                        engine::Json::parse(R"({"ev": "path.point", "mover": "/Runner#14", "id": 2})"),
                        engine::Json::parse(R"({"ev": "path.end", "mover": "/Runner#14"})")}));
  // The stream is local and the fixture's world outlives it, so the trace must let go of it before
  // the test returns.
  w_->trace().SetOutput(nullptr);
}

TEST_F(PathMoverTest, LookDirectionTurnsTheObjectAlongThePath) {
  Path& corner = test::BuildPath(w_.world(), {{{0, 0, 0}}, {{0, 0, 10}}, {{10, 0, 10}}}, "Corner");
  auto& m = AddMover(corner);
  m.SetLookDirection(true);
  m.SetSpeed(5);
  m.SetCurrentSpeed(5);
  m.StartMove();
  w_.Step(90);  // 1.5 s: 7.5 units along +z
  EXPECT_NEAR(m.transform().Forward().z, 1.0f, 1e-4f);
  w_.Step(90);  // round the corner, heading +x
  // After 3 s the mover is at 15 of 20 units, 5 past the corner and still moving.
  EXPECT_NEAR(m.transform().Forward().x, 1.0f, 1e-3f);
}

TEST(PathMoverScene, EnemyMoversAndPlacedDataLoadFromScenes) {
  test::TestWorld w;
  // The fixture only places an encounter's data; nothing here runs the encounter (nor turns the enemies'
  // warning markers to a camera).
  const test::PartialWorld partial(w.world(), {"Actions.ActionController", "Player", "PlayerCam"});
  ASSERT_TRUE(w.Load(test::Fixture("path/encounter.json"))) << w.Errors();
  const auto& trigger = *w.Get("/Point").GetComponent<railshot::PathTrigger>();
  EXPECT_EQ(trigger.TriggerStart(), railshot::PathTriggerStart::OnEndAction);
  EXPECT_TRUE(trigger.ChangeSpeed());
  EXPECT_EQ(trigger.NewSpeed(), 3.5f);
  EXPECT_EQ(trigger.CameraDirection(), railshot::CameraDirection::lookAtPoint);
  EXPECT_EQ(trigger.CameraLookAxis(), railshot::CameraLookAxis::XZ);
  // Compares addresses: the reference in the scene must resolve to the very transform of the
  // loaded object, not to an equal one.
  EXPECT_EQ(trigger.CameraLookPoint(), &w.Get("/Look").transform());

  const auto& a = *w.Get("/Point").GetComponent<railshot::Actions::Action>();
  EXPECT_EQ(test::Field(a, "_drawGizmos"), false);
  const engine::Json enemies = test::Field(a, "enemies");  // the enemies' object paths, in order
  // Stops the test on a wrong count, before the list is indexed.
  ASSERT_EQ(enemies.size(), 2u);
  EXPECT_EQ(enemies[0], "/Enemy2");
  EXPECT_EQ(test::FieldAs<float>(a, "time"), 7.0f);
  EXPECT_EQ(test::FieldAs<float>(a, "_damageShotCooldown"), 0.5f);
  EXPECT_EQ(a.CamTarget(), &w.Get("/Look").transform());
  EXPECT_EQ(a.LookDuration(), 0.8f);
  EXPECT_EQ(a.PreActionDistance(), 12.0f);
  EXPECT_EQ(a.FOV(), 45.0f);
  EXPECT_EQ(a.CameraPosition(), railshot::Actions::CameraPosition::Right);
  EXPECT_EQ(a.CameraAngleZ(), 15.0f);
  EXPECT_EQ(a.StartDelay(), 0.25f);
  EXPECT_EQ(a.BodyAngleZ(), -20.0f);
  EXPECT_EQ(a.StartAnimation(), railshot::AnimationType::aimLeft);
  EXPECT_EQ(a.EndAnimation(), railshot::AnimationType::aimRight);
  EXPECT_EQ(a.OutLookDuration(), 1.5f);
  EXPECT_FALSE(a.Active());
  EXPECT_EQ(a.ActionTime(), 0.0f);
}

TEST(PathMoverScene, AnEnemyMoverIsAMoverWithItsOwnTwoSwitches) {
  test::TestWorld w(0.1);
  Path& path = test::BuildLine(w.world(), {0, 10});
  auto& m = w->CreateObject("Runner").AddComponent<railshot::EnemyPathMover>();
  m.SetPath(path);
  m.StartMove();
  // One second from rest covers 3.68 of the 10 units, so the mover is still on its way when
  // checked.
  w.Step(10);
  EXPECT_GT(m.Distance(), 0.0f);
  // The registry knows it by the base's fields as well as its own.
  const engine::TypeInfo* info = engine::Registry::Instance().Find("EnemyPathMover");
  // Must end the test on failure, since the checks below go through this pointer.
  ASSERT_NE(info, nullptr);
  EXPECT_TRUE(info->IsA(engine::Registry::Instance().Find("PathMover")));
  EXPECT_NE(info->FindField("_distance"), nullptr);
  EXPECT_NE(info->FindField("moveOnStartAction"), nullptr);
  EXPECT_NE(info->FindField("lookAtPlayerOnEndPath"), nullptr);
}

}  // namespace
