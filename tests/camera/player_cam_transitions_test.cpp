// The rig's eased transitions: their length in real time at any scale, the field of view ending at half the
// asked value together with the placement, zero durations, the finish kept by the glide back, the death
// view, and the neutral start of glides that have no start view.
#include <gtest/gtest.h>

#include <functional>

#include "camera/player_cam.h"
#include "encounters/action.h"
#include "encounters/action_controller.h"
#include "engine/render/camera.h"
#include "game/game.h"
#include "path/path_trigger.h"
#include "player/player.h"
#include "rig_states.h"
#include "support/expect_near.h"
#include "support/fields.h"
#include "support/test_world.h"
#include "ui/ui_controller.h"

namespace {

using railshot::CameraDirection;
using railshot::PlayerCam;
using State = railshot::PlayerCam::State;
using engine::Vec3;

void ExpectNear(Vec3 actual, Vec3 expected, float tolerance = 1e-4f) {
  test::ExpectNearVec(actual, expected, tolerance);
}

class Transitions : public ::testing::Test {
 public:  // the request tables call these
  void SetUp() override { Reload(); }
  void Reload() { ASSERT_TRUE(w_.Load(test::Fixture("camera/rig.json"))) << w_.Errors(); }
  PlayerCam& cam() { return *PlayerCam::Instance(); }
  engine::Transform& rig() { return cam().transform(); }
  engine::Camera& camera() { return *PlayerCam::Camera(); }
  railshot::Player& player() { return *railshot::Player::Instance(); }
  railshot::Actions::Action& action() {
    return *w_.Get("/Path/P1").GetComponent<railshot::Actions::Action>();
  }
  railshot::PathTrigger& trigger(const char* name) {
    return *w_.Get(std::string("/Triggers/") + name).GetComponent<railshot::PathTrigger>();
  }
  void StartGame() { railshot::UIController::Instance()->OnStart_BtnClick(); }
  void Reach(State state) { ASSERT_NO_FATAL_FAILURE(test::ReachRigState(w_, state, action())); }
  // Steps until the rig leaves `transit`; the number of frames, or -1.
  int FramesInTransit(int limit = 1000) {
    for (int n = 1; n <= limit; ++n) {
      w_.Step();
      if (cam().CurrentState() != State::transit) return n;
    }
    return -1;
  }
  // The rig in its follow view with the game running.
  void Following() {
    StartGame();
    ASSERT_EQ(FramesInTransit(), 61);
    ASSERT_EQ(cam().CurrentState(), State::playerFollow);
  }

  test::TestWorld w_{1.0 / 60.0};
};

// Asked for between frames, a transition steps first at the end of the next frame, steps once per frame
// for its duration and notices its end one frame later.
TEST_F(Transitions, LastTheirRealTimePlusTheFrameOfTheFinalCheckAtAnyScale) {
  struct Case {
    const char* name;
    std::function<void(Transitions&)> prepare;  // in the menu view, before the rig is taken to `from`
    State from;
    std::function<void(Transitions&)> request;
    int frames;  // at 60 frames a second
    State to;
  };
  const auto forward = [](Transitions& t) { t.cam().ChangeDirection(&t.trigger("Forward")); };
  const Case cases[] = {
      {"game start", nullptr, State::menu, [](Transitions& t) { t.StartGame(); }, 61, State::playerFollow},
      {"turn to an encounter of 2 s", nullptr, State::playerFollow,
       [](Transitions& t) { t.cam().LookAt(&t.action()); }, 121, State::lookAtTarget},
      {"glide back over 1.5 s", nullptr, State::lookAtTarget, [](Transitions& t) { t.cam().Follow(1.5f); },
       91, State::playerFollow},
      // In the menu view a trigger only sets the mode.
      {"forward trigger, also when already forward", forward, State::playerFollow, forward, 61,
       State::playerFollow},
      {"look-at-point trigger", nullptr, State::playerFollow,
       [](Transitions& t) { t.cam().ChangeDirection(&t.trigger("LookAtPoint")); }, 61, State::playerFollow},
  };
  for (float scale : {1.0f, 0.0f}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << " at scale " << scale);
      Reload();
      w_->time().SetScale(1);
      if (c.prepare) c.prepare(*this);
      Reach(c.from);
      if (c.prepare) {
        ASSERT_EQ(cam().Direction(), CameraDirection::forward);
      }
      w_->time().SetScale(scale);
      c.request(*this);
      EXPECT_EQ(cam().CurrentState(), c.from);  // nothing changes before the end of the frame
      EXPECT_EQ(FramesInTransit(), c.frames);
      EXPECT_EQ(cam().CurrentState(), c.to);
    }
  }
}

TEST_F(Transitions, TheEncounterTurnEndsAtTheLookAtViewWithHalfItsFieldOfView) {
  ASSERT_TRUE(w_.Load(test::Fixture("camera/look_at.json"))) << w_.Errors();
  auto& encounter = *w_.Get("/Encounters/Turn").GetComponent<railshot::Actions::Action>();
  ASSERT_NO_FATAL_FAILURE(test::ReachRigState(w_, State::playerFollow, encounter));
  ASSERT_EQ(camera().FieldOfView(), 50);  // the follow view shows half the flying 100
  cam().LookAt(&encounter);               // 2 s, field of view 40
  w_.Step(60);
  // Halfway through the ease the field of view is halfway from the follow view's 50 to 20.
  EXPECT_NEAR(camera().FieldOfView(), 35, 1e-3f);
  w_.Step(60);
  EXPECT_EQ(cam().CurrentState(), State::transit);
  EXPECT_EQ(camera().FieldOfView(), 20);  // the ramp ends with the placement
  ExpectNear(rig().Position(), cam().LookAtTargetPosition());
  const engine::Quat end = cam().LookAtTargetRotation();
  w_.Step();
  EXPECT_EQ(cam().CurrentState(), State::lookAtTarget);
  ExpectNear(rig().Rotation() * engine::kForward, end * engine::kForward);
  EXPECT_EQ(camera().FieldOfView(), 20);
}

TEST_F(Transitions, GameStartGlidesFromTheMenuViewFadingTheBobInAndWidening) {
  StartGame();
  w_.Step();
  EXPECT_EQ(cam().CurrentState(), State::transit);
  // The first step eases in from the menu view (both views follow the character, which has started):
  // 4t³ of the way at t = 1/60.
  const Vec3 menu = cam().MenuPosition();
  ExpectNear(rig().Position(),
             menu + (cam().PlayerFollowPosition(cam().Direction()) - menu) * (4.0f / 216000));
  EXPECT_LT(engine::Length(w_.Get("/CameraRig/Floating").transform().LocalPosition()), 1e-5f);
  w_.Step(59);
  EXPECT_EQ(camera().FieldOfView(), 55);  // half of the flying value 110
  ExpectNear(rig().Position(), cam().PlayerFollowPosition(cam().Direction()));
  const float c = test::FieldAs<engine::Curve>(cam(), "_floatingCurve")
                      .Evaluate(test::FieldAs<float>(cam(), "_curFloatingTime"));
  ExpectNear(w_.Get("/CameraRig/Floating").transform().LocalPosition(), {0.05f * c, 0.1f * c, 0}, 1e-6f);
  w_.Step();
  EXPECT_EQ(cam().CurrentState(), State::playerFollow);
  // The rotation snapped onto the follow direction and the smoothing fades in from there.
  EXPECT_NEAR(test::FieldAs<float>(cam(), "_lerpDirectionPower"), 2.0f / 60, 1e-6f);
}

TEST_F(Transitions, AZeroDurationCompletesTheTurnAndItsRampInTheFirstStep) {
  ASSERT_TRUE(w_.Load(test::Fixture("camera/look_at.json"))) << w_.Errors();
  auto& instant = *w_.Get("/Encounters/Instant").GetComponent<railshot::Actions::Action>();
  ASSERT_EQ(instant.LookDuration(), 0);
  ASSERT_NO_FATAL_FAILURE(test::ReachRigState(w_, State::playerFollow, instant));
  cam().LookAt(&instant);
  w_.Step();
  EXPECT_EQ(cam().CurrentState(), State::transit);
  EXPECT_EQ(camera().FieldOfView(), 20);
  ExpectNear(rig().Position(), cam().LookAtTargetPosition());
  w_.Step();
  EXPECT_EQ(cam().CurrentState(), State::lookAtTarget);
}

// Only the glide back leaves a win alone; every other transition sets its own end state regardless.
TEST_F(Transitions, OnlyTheGlideBackKeepsAWinThatCameMeanwhile) {
  struct Case {
    const char* name;
    State from;
    std::function<void(Transitions&)> request;
    State to;
  };
  const Case cases[] = {
      {"glide back", State::lookAtTarget, [](Transitions& t) { t.cam().Follow(1); }, State::finish},
      {"turn to an encounter", State::playerFollow, [](Transitions& t) { t.cam().LookAt(&t.action()); },
       State::lookAtTarget},
      {"forward trigger", State::playerFollow,
       [](Transitions& t) { t.cam().ChangeDirection(&t.trigger("Forward")); }, State::playerFollow},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reload();
    Reach(c.from);
    c.request(*this);
    w_.Step(30);
    railshot::Game::OnWinGameAction.Raise();
    EXPECT_EQ(cam().CurrentState(), State::finish);
    w_.Step(200);
    EXPECT_EQ(cam().CurrentState(), c.to);
  }
  // The glide back still finished its blend onto the follow view.
  ASSERT_TRUE(w_.Load(test::Fixture("camera/rig.json")));
  Reach(State::lookAtTarget);
  cam().Follow(1);
  w_.Step(30);
  railshot::Game::OnWinGameAction.Raise();
  w_.Step(30);
  ExpectNear(rig().Position(), cam().PlayerFollowPosition(cam().Direction()));
}

TEST_F(Transitions, DeathDuringAnEncounterKeepsTheRigInPlaceAndRampsTheFieldOfViewBack) {
  Following();
  w_.Step(60);  // long enough in the follow view for its rotation smoothing to have faded in
  cam().LookAt(&action());
  railshot::Actions::ActionController::Instance()->StartAction(&action());
  ASSERT_EQ(FramesInTransit(), 121);
  ASSERT_EQ(cam().CurrentState(), State::lookAtTarget);
  ASSERT_EQ(camera().FieldOfView(), 20);
  player().BulletHit(1000);  // ends the encounter at once, which sends the camera back
  EXPECT_EQ(cam().CurrentState(), State::die);
  const Vec3 at = rig().Position();
  float angle = engine::QuatAngle(rig().Rotation(), cam().PlayerFollowRotation(cam().Direction()));
  // The ramp took its first step in the call: 59 more frames make one second.
  for (int i = 1; i <= 59; ++i) {
    w_.Step();
    EXPECT_EQ(rig().Position(), at);
    const float now = engine::QuatAngle(rig().Rotation(), cam().PlayerFollowRotation(cam().Direction()));
    EXPECT_LT(now, angle);  // turning smoothly, not snapping
    EXPECT_GT(now, 0.5f);
    angle = now;
    if (i == 58) {
      EXPECT_LT(camera().FieldOfView(), 55);
    }
  }
  EXPECT_EQ(camera().FieldOfView(), 55);
  w_.Step(60);
  EXPECT_EQ(cam().CurrentState(), State::die);
  EXPECT_EQ(rig().Position(), at);
}

// With no look-at target ever taken, or no look point ever given, the glide starts where the rig stands.
TEST_F(Transitions, GlidesWithoutAStartViewStartWhereTheRigStands) {
  const Vec3 menu = rig().Position();
  cam().Follow(1);
  w_.Step(30);  // halfway through the ease
  ExpectNear(rig().Position(), (menu + cam().PlayerFollowPosition(cam().Direction())) * 0.5f, 1e-3f);
  w_.Step(31);
  EXPECT_EQ(cam().CurrentState(), State::playerFollow);

  Reload();
  Reach(State::playerFollow);
  w_.Step();
  const Vec3 follow = rig().Position();
  cam().ChangeDirection(&trigger("Forward"));
  for (int i = 0; i < 61; ++i) {
    w_.Step();
    ExpectNear(rig().Position(), follow);
  }
  EXPECT_EQ(cam().CurrentState(), State::playerFollow);
}

}  // namespace
