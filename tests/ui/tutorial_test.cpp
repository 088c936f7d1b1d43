// The tutorial on a short run (tests/fixtures/ui/tutorial_run.json: two encounters without enemies, a plain
// marked target for each, and no sound object): when it runs, the freeze, the shoot point shown half a second
// into each encounter over its target, one forced shot per tap, the point following its target and hiding
// behind the camera or with its encounter, where it ends, an encounter with no target left, the flag leaving
// with its scene, and the loader's check of the targets.
#include "ui/tutorial.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "camera/player_cam.h"
#include "encounters/action.h"
#include "encounters/action_controller.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/store/pref_store.h"
#include "support/test_world.h"
#include "support/trace_events.h"
#include "ui/tutorial_shoot_point.h"
#include "ui/ui_controller.h"

namespace {

using railshot::Tutorial;
using railshot::Actions::ActionController;

const char* const kShootPoint = "/UI/GamePanel/ShootPoint";

class TutorialRun : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::SetPrefsFile(::testing::TempDir() + "/tutorial_prefs.json");
    engine::Prefs().DeleteAll();
  }
  // Loads `scene` with `savedLevel` as the saved progress, the trace collected, and presses start.
  void Start(int savedLevel, const std::string& scene = test::Fixture("ui/tutorial_run.json")) {
    engine::Prefs().SetInt("level", savedLevel);
    trace_.Attach(w_.world());
    ASSERT_TRUE(w_.Load(scene)) << w_.Errors();
    railshot::UIController::Instance()->OnStart_BtnClick();
  }
  // Steps until `done` holds after a frame: the frames it took, or -1 after `limit`.
  int StepUntil(const std::function<bool()>& done, int limit = 1200) {
    for (int n = 1; n <= limit; ++n) {
      w_.Step();
      if (done()) return n;
    }
    return -1;
  }
  static bool Fighting() { return ActionController::Instance()->Active(); }
  bool PointShown() { return w_.Get(kShootPoint).ActiveInHierarchy(); }
  engine::Vec2 PointAt() {
    return w_.Get(kShootPoint).GetComponent<railshot::TutorialShootPoint>()->ScreenPosition();
  }
  // Where the game camera sees an object now, in pixels; z is the depth (0 or less: behind the camera).
  engine::Vec3 Seen(const char* path) {
    return railshot::PlayerCam::Camera()->WorldToScreenPoint(w_.Get(path).transform().Position());
  }
  void Press(engine::Vec2 p) { w_->input().Queue({engine::PointerPhase::Down, p, 0}); }
  void Release(engine::Vec2 p) { w_->input().Queue({engine::PointerPhase::Up, p, 0}); }
  // Presses the shoot point where it stands, holds the press for `held` frames and lets go.
  void TapPoint(int held = 1) {
    const engine::Vec2 p = PointAt();
    Press(p);
    w_.Step(held);
    Release(p);
    w_.Step();
  }
  float Scale() { return w_->time().Scale(); }

  test::TestWorld w_{1.0 / 60.0};
  test::TraceEvents trace_;
};

TEST_F(TutorialRun, RunsOnTheFirstTwoLevelsOnlyAndOtherwiseRemovesItselfAndLetsEncountersSlow) {
  struct Case {
    int saved;
    bool runs;
  };
  const Case cases[] = {{0, true}, {1, true}, {2, false}, {5, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.saved);
    Start(c.saved);
    EXPECT_EQ(Tutorial::Active(), c.runs);
    EXPECT_EQ(Tutorial::Instance() != nullptr, c.runs);
    EXPECT_EQ(w_.Get("/Tutorial").GetComponent<Tutorial>() != nullptr, c.runs);
    EXPECT_EQ(w_.Get("/UI/GamePanel/TutorialPanel").ActiveSelf(), c.runs);
    EXPECT_EQ(trace_.Count("tutorial.start"), c.runs ? 1u : 0u);
    ASSERT_GT(StepUntil(Fighting), 0);
    // Half a second of real time to the encounter's slow value, whichever it is.
    w_.Step(31);
    EXPECT_FLOAT_EQ(Scale(), c.runs ? 0.0f : 0.2f);
    EXPECT_FLOAT_EQ(w_->time().FixedStep(), c.runs ? 0.0f : 0.2f * 0.02f);
    EXPECT_EQ(PointShown(), c.runs);
  }
}

TEST_F(TutorialRun, TheEncounterFreezesTimeAndHalfASecondLaterThePointShowsOverItsTarget) {
  Start(0);
  ASSERT_GT(StepUntil(Fighting), 0);
  for (int n = 1; n < 30; ++n) {
    w_.Step();
    ASSERT_FALSE(PointShown()) << n;
  }
  EXPECT_EQ(trace_.Count("tutorial.point"), 0u);
  w_.Step();
  ASSERT_TRUE(PointShown());
  const engine::Vec3 target = Seen("/TargetA");
  ASSERT_GT(target.z, 0);
  EXPECT_NEAR(PointAt().x, target.x, 0.01f);
  EXPECT_NEAR(PointAt().y, target.y, 0.01f);

  const std::vector<engine::Json> points = trace_.Of("tutorial.point");
  ASSERT_EQ(points.size(), 1u);
  EXPECT_EQ(points[0]["target"], "/TargetA");
  // Traced where it first went, before the camera's move of the same frame (a hover of a fraction of a
  // pixel).
  EXPECT_NEAR(points[0]["screen"][0].get<float>(), target.x, 1.0f);
  EXPECT_NEAR(points[0]["screen"][1].get<float>(), target.y, 1.0f);

  // Nobody taps: time stands still from the end of the encounter's ramp on.
  w_.Step();
  EXPECT_EQ(Scale(), 0);
  for (int n = 0; n < 60; ++n) {
    w_.Step();
    ASSERT_EQ(Scale(), 0) << n;
  }
  EXPECT_TRUE(PointShown());
}

TEST_F(TutorialRun, OneTapOnThePointFiresOneForcedShotThereAndPutsThePointAway) {
  Start(0);
  ASSERT_GT(StepUntil([&] { return PointShown(); }), 0);
  // The shot goes along the camera's ray through the point where the shoot point stands (nothing in the run
  // stops it short of its range).
  const engine::Ray ray = railshot::PlayerCam::Camera()->ScreenPointToRay(PointAt());
  const engine::Vec3 expected = ray.origin + ray.direction * 100.0f;
  // Held for half a second: the touch area below never hears of it, so the cooldown never lets it fire again.
  TapPoint(30);
  const std::vector<engine::Json> shots = trace_.Of("shot");
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_TRUE(shots[0]["forced"].get<bool>());
  const engine::Vec3 end{shots[0]["point"][0].get<float>(), shots[0]["point"][1].get<float>(),
                         shots[0]["point"][2].get<float>()};
  EXPECT_LT(engine::Distance(end, expected), 1e-3f);
  EXPECT_FALSE(PointShown());
  EXPECT_TRUE(Tutorial::Active()) << "the first encounter's point does not end the tutorial";
  EXPECT_EQ(trace_.Count("tutorial.end"), 0u);
  // A second press there lands on the touch area: an ordinary tap, a shot of its own.
  Press(PointAt());
  w_.Step();
  EXPECT_EQ(trace_.Count("shot"), 2u);
}

TEST_F(TutorialRun, ThePointFollowsItsTargetAndHidesWhileTheTargetIsBehindTheCamera) {
  Start(0);
  ASSERT_GT(StepUntil([&] { return PointShown(); }), 0);
  engine::Transform& target = w_.Get("/TargetA").transform();
  target.SetPosition(target.Position() + engine::Vec3(0, 1.5f, 0));
  w_.Step();
  EXPECT_NEAR(PointAt().x, Seen("/TargetA").x, 0.01f);
  EXPECT_NEAR(PointAt().y, Seen("/TargetA").y, 0.01f);

  const engine::Transform& eye = railshot::PlayerCam::Camera()->transform();
  const engine::Vec3 front = target.Position();
  target.SetPosition(eye.Position() - eye.Forward() * 3.0f);
  w_.Step();
  ASSERT_LE(Seen("/TargetA").z, 0);
  EXPECT_FALSE(PointShown());
  w_.Step(10);
  EXPECT_FALSE(PointShown());
  target.SetPosition(front);
  w_.Step();
  EXPECT_TRUE(PointShown());
  EXPECT_NEAR(PointAt().x, Seen("/TargetA").x, 0.01f);
}

TEST_F(TutorialRun, ThePointGoesWithItsEncounterAndTheNextOneShowsOverTheNextTarget) {
  Start(0);
  ASSERT_GT(StepUntil([&] { return PointShown(); }), 0);
  // Not tapped: the encounter's 2 s run out and take the point with them.
  ASSERT_GT(StepUntil([] { return !Fighting(); }), 0);
  EXPECT_FALSE(PointShown());
  EXPECT_EQ(Tutorial::Instance()->CurrentActionTarget(), 1);
  EXPECT_TRUE(Tutorial::Active());
  ASSERT_GT(StepUntil(Fighting), 0);
  w_.Step(30);
  ASSERT_TRUE(PointShown());
  EXPECT_NEAR(PointAt().x, Seen("/TargetB").x, 0.01f);
  const std::vector<engine::Json> points = trace_.Of("tutorial.point");
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points[1]["target"], "/TargetB");
}

TEST_F(TutorialRun, AnEncounterThatEndsBeforeItsPointShowsNeverShowsIt) {
  Start(0);
  ASSERT_GT(StepUntil(Fighting), 0);
  w_.Step(10);
  ActionController::Instance()->EndAction(false);
  w_.Step(40);
  EXPECT_FALSE(PointShown());
  EXPECT_EQ(trace_.Count("tutorial.point"), 0u);
  EXPECT_EQ(Tutorial::Instance()->CurrentActionTarget(), 1);
}

TEST_F(TutorialRun, EndsWithTheTapOnTheSecondPointOnTheFirstLevelAndWithTheFirstEncounterOnTheSecond) {
  struct Case {
    int saved;
    bool tapFirst;  // tap the first encounter's point
  };
  for (const Case c : {Case{0, true}, Case{0, false}, Case{1, true}, Case{1, false}}) {
    SCOPED_TRACE(testing::Message() << "saved level " << c.saved << (c.tapFirst ? ", tapped" : ""));
    Start(c.saved);
    ASSERT_GT(StepUntil([&] { return PointShown(); }), 0);
    if (c.tapFirst) TapPoint();
    EXPECT_TRUE(Tutorial::Active()) << "never at the first point's tap";
    ASSERT_GT(StepUntil([] { return !Fighting(); }), 0);
    const uint64_t firstEnd = w_->time().FrameCount();
    if (c.saved == 1) {
      // The first encounter's end is the second level's last lesson.
      EXPECT_FALSE(Tutorial::Active());
      ASSERT_EQ(trace_.Count("tutorial.end"), 1u);
      EXPECT_EQ(trace_.Of("tutorial.end")[0]["frame"].get<uint64_t>(), firstEnd);
      EXPECT_FALSE(w_.Get("/UI/GamePanel/TutorialPanel").ActiveSelf());
      // The next encounter slows time to 0.2 and shows no point.
      ASSERT_GT(StepUntil(Fighting), 0);
      w_.Step(31);
      EXPECT_FLOAT_EQ(Scale(), 0.2f);
      EXPECT_FALSE(PointShown());
      continue;
    }
    EXPECT_TRUE(Tutorial::Active());
    ASSERT_GT(StepUntil(Fighting), 0);
    w_.Step(31);
    EXPECT_EQ(Scale(), 0);
    ASSERT_TRUE(PointShown());
    const engine::Vec2 p = PointAt();
    Press(p);
    w_.Step();
    const uint64_t tap = w_->time().FrameCount();
    Release(p);
    EXPECT_FALSE(Tutorial::Active());
    ASSERT_EQ(trace_.Count("tutorial.end"), 1u);
    EXPECT_EQ(trace_.Of("tutorial.end")[0]["frame"].get<uint64_t>(), tap);
    EXPECT_FALSE(w_.Get("/UI/GamePanel/TutorialPanel").ActiveSelf());
    // That tap already fires as an ordinary shot: the speed-up sinks back to 0.2, not to a standstill.
    ASSERT_GT(StepUntil([&] { return Scale() == 0.3f; }, 20), 0);
    ASSERT_GT(StepUntil([&] { return Scale() == 0.2f; }, 30), 0) << "sank to " << Scale();
  }
}

TEST_F(TutorialRun, AnEncounterWithNoTargetLeftShowsNothingAndStillFreezesTime) {
  Start(0);
  // Both encounters run out untapped: the first level's tutorial runs on.
  for (int i = 0; i < 2; ++i) {
    ASSERT_GT(StepUntil(Fighting), 0);
    ASSERT_GT(StepUntil([] { return !Fighting(); }), 0);
  }
  ASSERT_TRUE(Tutorial::Active());
  ASSERT_EQ(Tutorial::Instance()->CurrentActionTarget(), 2);
  // The last encounter once more: a third, for which the level holds no target.
  ActionController::Instance()->StartAction(w_.Get("/Path/P4").GetComponent<railshot::Actions::Action>());
  ASSERT_GT(StepUntil(Fighting), 0);
  w_.Step(40);
  EXPECT_EQ(Scale(), 0);
  EXPECT_FALSE(PointShown());
  EXPECT_EQ(trace_.Count("tutorial.point"), 2u);
}

TEST_F(TutorialRun, ItsFlagGoesWithItsSceneSoALaterLevelSlowsInsteadOfFreezing) {
  struct Case {
    const char* next;  // the scene loaded while the tutorial's encounter is frozen
    int saved;         // the saved level then
    bool runs;         // a tutorial runs there
  };
  const std::string tutorialRun = test::Fixture("ui/tutorial_run.json");
  const std::string plainRun = test::Fixture("player/run.json");
  const Case cases[] = {
      {plainRun.c_str(), 0, false}, {tutorialRun.c_str(), 2, false}, {tutorialRun.c_str(), 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.next << ", saved level " << c.saved);
    Start(0);
    const std::size_t listeners = ActionController::OnStartAction.Count();
    ASSERT_GT(StepUntil([&] { return PointShown(); }), 0);
    ASSERT_TRUE(Tutorial::Active());
    Start(c.saved, c.next);
    EXPECT_EQ(Tutorial::Active(), c.runs);
    if (c.runs) {
      // Played again, it starts afresh, and the unloaded tutorial no longer listens.
      EXPECT_EQ(Tutorial::Instance()->CurrentActionTarget(), 0);
      EXPECT_EQ(ActionController::OnStartAction.Count(), listeners);
    }
    ASSERT_GT(StepUntil(Fighting), 0);
    w_.Step(31);
    EXPECT_FLOAT_EQ(Scale(), c.runs ? 0.0f : 0.2f);
  }
}

TEST(TutorialSceneErrors, TheTargetsMustMatchTheEncountersOneToOneAndTheShootPanelBeOnTheScreen) {
  struct Case {
    const char* file;
    std::vector<const char*> messages;
  };
  const std::vector<Case> cases = {
      {"ui/tutorial_too_few_targets.json",
       {"/Tutorial: Tutorial._actionTargets: holds 1 targets for the scene's 2 encounters",
        "one target per encounter"}},
      {"ui/tutorial_too_many_targets.json",
       {"/Tutorial: Tutorial._actionTargets: holds 3 targets for the scene's 2 encounters"}},
      {"ui/tutorial_shoot_panel_without_rect.json", {"/Tutorial: Tutorial._shootPanel: needs a UI.Rect"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    test::TestWorld w;
    EXPECT_FALSE(w.Load(test::Fixture(c.file)));
    const std::string errors = w.Errors();
    for (const char* m : c.messages) EXPECT_NE(errors.find(m), std::string::npos) << m << "\nin:\n" << errors;
  }
}

}  // namespace
