// The camera rig's placement: the follow offset taken from the scene, the views against hand-computed
// cases, the state table and how each state answers the character's and the encounters' requests.
#include "camera/player_cam.h"

#include <gtest/gtest.h>

#include "encounters/action.h"
#include "engine/render/camera.h"
#include "game/game.h"
#include "path/path_trigger.h"
#include "player/player.h"
#include "rig_states.h"
#include "support/expect_near.h"
#include "support/fields.h"
#include "support/test_world.h"

namespace {

using railshot::CameraDirection;
using railshot::PlayerCam;
using State = railshot::PlayerCam::State;
using engine::Vec3;

void ExpectNear(Vec3 actual, Vec3 expected, float tolerance = 1e-4f) {
  test::ExpectNearVec(actual, expected, tolerance);
}

engine::Json VecJson(Vec3 v) { return engine::Vec3Json(v); }

class Rig : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(w_.Load(test::Fixture("camera/rig.json"))) << w_.Errors(); }
  PlayerCam& cam() { return *PlayerCam::Instance(); }
  engine::Transform& rig() { return cam().transform(); }
  engine::Transform& player() { return railshot::Player::Instance()->transform(); }
  railshot::Actions::Action& action() {
    return *w_.Get("/Path/P1").GetComponent<railshot::Actions::Action>();
  }
  railshot::PathTrigger& trigger(const char* name) {
    return *w_.Get(std::string("/Triggers/") + name).GetComponent<railshot::PathTrigger>();
  }
  engine::Transform& target() { return w_.Get("/Target").transform(); }
  void Reach(State state) { ASSERT_NO_FATAL_FAILURE(test::ReachRigState(w_, state, action())); }

  test::TestWorld w_{1.0 / 60.0};
};

TEST_F(Rig, TakesItsFollowOffsetFromTheScenePlacementAndLeavesTheCharacter) {
  EXPECT_TRUE(engine::ApproxEqual(test::FieldAs<Vec3>(cam(), "_offsetPosition"), {0, 2, -6}));
  EXPECT_FLOAT_EQ(cam().OffsetDistance(), std::sqrt(40.0f));
  EXPECT_EQ(rig().Parent(), nullptr);
  EXPECT_EQ(cam().CurrentState(), State::menu);
  EXPECT_EQ(PlayerCam::Camera(), w_.Get("/CameraRig/Floating/Shake/Camera").GetComponent<engine::Camera>());
  // Detached: the character's moves no longer carry the rig, only its views do.
  const Vec3 before = rig().Position();
  player().SetPosition({0, 0, 30});
  EXPECT_EQ(rig().Position(), before);
}

TEST_F(Rig, MenuViewTurnsItsOffset225DegreesInTheCharactersFrame) {
  struct Case {
    const char* name;
    Vec3 position;
    float yaw;
    Vec3 offset;
    Vec3 expected;
  };
  const Case cases[] = {
      {"behind-left of a character facing +z", {0, 0, 0}, 0, {0, 0, 4}, {-2.828427f, 0, -2.828427f}},
      {"the character's own turn adds to it", {0, 0, 0}, 90, {0, 0, 4}, {-2.828427f, 0, 2.828427f}},
      {"a raised offset from behind lands front-right",
       {1, 2, 3},
       0,
       {0, 0.8f, -4},
       {3.828427f, 2.8f, 5.828427f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    player().SetPositionAndRotation(c.position, engine::Euler(0, c.yaw, 0));
    test::SetField(cam(), "_menuOffset", VecJson(c.offset));
    ExpectNear(cam().MenuPosition(), c.expected);
  }
}

TEST_F(Rig, MenuViewIsComputedAnewEveryFrameSoItFollowsTheCharacter) {
  player().SetPosition({3, 0, 5});
  w_.Step();
  ExpectNear(rig().Position(), {3 + 2.828427f, 0.8f, 5 + 2.828427f});
  // It looks at the menu target, one unit above the character.
  ExpectNear(rig().Forward(), engine::Normalize(Vec3{3, 1, 5} - rig().Position()));
}

// The look-at view keeps the rig's distance from the character, which comes from the rig's placement: each
// distance is a scene of its own.
TEST_F(Rig, LookAtViewMatchesHandComputedCases) {
  struct Case {
    const char* name;
    Vec3 character;
    float height;
    float roll;
    Vec3 target;
    railshot::Actions::CameraPosition side;
    Vec3 sideOffsets;
    float distance;
    Vec3 expected;
  };
  using railshot::Actions::CameraPosition;
  const Case cases[] = {
      {"Default takes the y shift",
       {0, 0, 0},
       2,
       0,
       {0, 2, 10},
       CameraPosition::Default,
       {1, 2, 3},
       5,
       {2, 2, -5}},
      {"Left takes the x shift", {0, 0, 0}, 2, 0, {0, 2, 10}, CameraPosition::Left, {1, 2, 3}, 5, {1, 2, -5}},
      {"Right takes the z shift",
       {0, 0, 0},
       2,
       0,
       {0, 2, 10},
       CameraPosition::Right,
       {1, 2, 3},
       5,
       {3, 2, -5}},
      {"the sideways shift turns with the line of sight",
       {0, 0, 0},
       2,
       0,
       {10, 2, 0},
       CameraPosition::Default,
       {1, 2, 3},
       5,
       {-5, 2, -2}},
      {"a roll tilts the pivot sideways",
       {0, 0, 0},
       2,
       30,
       {0, 2, 10},
       CameraPosition::Default,
       {1, 2, 3},
       5,
       {0.226861f, 2.599906f, -5.131180f}},
      {"a negative roll on an off-axis target",
       {3, 1, -2},
       1.5f,
       -20,
       {-4, 6, 9},
       CameraPosition::Default,
       {0, 1.5f, 0},
       7,
       {8.754767f, 0.327689f, -7.136209f}},
      // Straight above: both horizontal directions normalise to zero, so there is no tilt and the
      // sideways direction is the plain height vector.
      {"a target straight above the pivot",
       {1, 0, 1},
       2,
       45,
       {1, 12, 1},
       CameraPosition::Default,
       {1, 2, 3},
       5,
       {1, -1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(w_.Load(test::Fixture(c.distance == 7 ? "camera/look_at_far.json" : "camera/look_at.json")));
    ASSERT_FLOAT_EQ(cam().OffsetDistance(), c.distance);
    auto& encounter = *w_.Get("/Encounters/Turn").GetComponent<railshot::Actions::Action>();
    ASSERT_NO_FATAL_FAILURE(test::ReachRigState(w_, State::playerFollow, encounter));
    player().SetPosition(c.character);
    target().SetPosition(c.target);
    test::SetField(cam(), "_actionTargetHeight", c.height);
    test::SetField(cam(), "_actionCameraOffset", VecJson(c.sideOffsets));
    test::SetField(encounter, "_cameraAngleZ", c.roll);
    test::SetField(encounter, "_cameraPosition", test::EnumJson(c.side));
    cam().LookAt(&encounter);  // takes the encounter's target, roll and side
    ExpectNear(cam().LookAtTargetPosition(), c.expected);
  }
}

TEST_F(Rig, LookAtRotationFacesTheTargetWithTheEncounterRoll) {
  struct Case {
    Vec3 target;
    float roll;
    Vec3 forward;
    Vec3 up;
  };
  const Case cases[] = {
      {{0, 0, 10}, 30, {0, 0, 1}, {-0.5f, 0.866025f, 0}},
      {{10, 0, 10}, -15, {0.707107f, 0, 0.707107f}, {0.183013f, 0.965926f, -0.183013f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.roll);
    ASSERT_TRUE(w_.Load(test::Fixture("camera/rig.json")));
    Reach(State::playerFollow);
    test::SetField(action(), "_cameraAngleZ", c.roll);
    cam().LookAt(&action());  // takes the encounter's target and roll
    rig().SetPositionAndRotation({0, 0, 0}, engine::Euler(0, 180, 0));
    target().SetPosition(c.target);
    const engine::Quat q = cam().LookAtTargetRotation();
    ExpectNear(q * engine::kForward, c.forward);
    ExpectNear(q * engine::kUp, c.up);
  }
}

TEST_F(Rig, FollowViewForwardAndDoNotChangePlaceTheRigAlike) {
  player().SetPositionAndRotation({2, 0, 3}, engine::Euler(0, 30, 0));
  rig().SetPosition({-1, 2, -2.196152f});
  for (CameraDirection d : {CameraDirection::forward, CameraDirection::doNotChange}) {
    SCOPED_TRACE(static_cast<int>(d));
    ExpectNear(cam().PlayerFollowPosition(d), {-1, 2, -2.196152f});
    // The fly target sits 12 ahead and 1 up in the character's frame.
    ExpectNear(cam().PlayerFollowRotation(d) * engine::kForward,
               engine::Normalize(Vec3{8, 1, 13.392305f} - Vec3{-1, 2, -2.196152f}));
  }
}

TEST_F(Rig, LookAtPointModeFramesTheCharacterAsIfItFacedThePoint) {
  struct Case {
    railshot::CameraLookAxis axis;
    Vec3 position;   // the character at the origin facing +z, the point at (-20, 5, 20)
    Vec3 direction;  // seen from the rig at (0, 2, -6): the named axes towards the point, the rest towards
                     // the fly target at (0, 1, 12)
  };
  using railshot::CameraLookAxis;
  const Case cases[] = {
      {CameraLookAxis::XYZ, {4.424047f, 0.924998f, -4.424047f}, {-20, 3, 26}},
      {CameraLookAxis::XZ, {4.242641f, 2, -4.242641f}, {-20, -1, 26}},
      {CameraLookAxis::X, {6, 2, 0}, {-20, -1, 18}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.axis));
    test::SetField(trigger("LookAtPoint"), "_cameraLookAxis", test::EnumJson(c.axis));
    // In the menu view a trigger only hands over its mode, axes and point.
    cam().ChangeDirection(&trigger("LookAtPoint"));
    rig().SetPosition({0, 2, -6});
    ExpectNear(cam().PlayerFollowPosition(CameraDirection::lookAtPoint), c.position);
    ExpectNear(cam().PlayerFollowRotation(CameraDirection::lookAtPoint) * engine::kForward,
               engine::Normalize(c.direction));
  }
}

// A fresh rig whose bob has been advanced from 0 to `phase` by six calls in one long frame at full speed (a
// frame's real delta is capped at 1/3 s); the frames after it are 1/60 s again.
void AdvanceBobTo(test::TestWorld& w, float phase) {
  ASSERT_TRUE(w.Load(test::Fixture("camera/rig.json")));
  PlayerCam& cam = *PlayerCam::Instance();
  w->time().SetScale(1);
  w.SetDelta(phase / (6 * test::FieldAs<float>(cam, "_floatingSpeed")));
  w.Step();
  for (int i = 0; i < 6; ++i) cam.FloatingOffset();
  w.SetDelta(1.0 / 60.0);
  EXPECT_NEAR(test::FieldAs<float>(cam, "_curFloatingTime"), phase, 1e-6f);
}

TEST_F(Rig, TheBobAdvancesOnGameTimeAndWrapsOnce) {
  const auto phase = [&] { return test::FieldAs<float>(cam(), "_curFloatingTime"); };
  ASSERT_NO_FATAL_FAILURE(AdvanceBobTo(w_, 0.9f));
  const float before = phase();
  w_->time().SetScale(0.5f);
  w_.Step();  // the menu view leaves the phase alone
  EXPECT_FLOAT_EQ(phase(), before);
  const Vec3 offset = cam().FloatingOffset();  // 1/60 s at half speed, 0.5 cycles a second
  EXPECT_NEAR(phase(), 0.9f + 0.5f / 60 * 0.5f, 1e-6f);
  const float c = test::FieldAs<engine::Curve>(cam(), "_floatingCurve").Evaluate(phase());
  ExpectNear(offset, {0.05f * c, 0.1f * c, 0}, 1e-6f);
  ASSERT_NO_FATAL_FAILURE(AdvanceBobTo(w_, 0.999f));
  w_->time().SetScale(0.5f);
  w_.Step();
  cam().FloatingOffset();
  EXPECT_NEAR(phase(), 0.999f + 0.5f / 60 * 0.5f - 1, 1e-6f);
}

// What each state does with each request, as the rig's state table says: ignored requests copy nothing. Each
// state is reached as a run reaches it; the stuck transit is a glide back far longer than the wait.
TEST_F(Rig, EveryStateAnswersTheRequestsAsItsTableSays) {
  enum class Request { LookAt, Forward, LookAtPoint, Follow, Win };
  struct Case {
    State from;
    Request request;
    State next;   // after the frame of the request
    State later;  // once every transition has ended
  };
  const Case cases[] = {
      {State::menu, Request::LookAt, State::menu, State::menu},
      {State::menu, Request::Forward, State::menu, State::menu},
      {State::menu, Request::Follow, State::transit, State::playerFollow},
      {State::menu, Request::Win, State::finish, State::finish},
      {State::playerFollow, Request::LookAt, State::transit, State::lookAtTarget},
      {State::playerFollow, Request::Forward, State::transit, State::playerFollow},
      {State::playerFollow, Request::LookAtPoint, State::transit, State::playerFollow},
      {State::playerFollow, Request::Follow, State::transit, State::playerFollow},
      {State::playerFollow, Request::Win, State::finish, State::finish},
      {State::lookAtTarget, Request::LookAt, State::lookAtTarget, State::lookAtTarget},
      {State::lookAtTarget, Request::LookAtPoint, State::lookAtTarget, State::lookAtTarget},
      {State::lookAtTarget, Request::Follow, State::transit, State::playerFollow},
      {State::transit, Request::LookAt, State::transit, State::transit},
      {State::transit, Request::Forward, State::transit, State::transit},
      {State::finish, Request::LookAt, State::finish, State::finish},
      {State::finish, Request::Forward, State::finish, State::finish},
      {State::die, Request::LookAt, State::die, State::die},
      {State::die, Request::LookAtPoint, State::die, State::die},
      {State::die, Request::Win, State::finish, State::finish},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "from " << static_cast<int>(c.from) << ", request "
                                    << static_cast<int>(c.request));
    ASSERT_TRUE(w_.Load(test::Fixture("camera/rig.json")));
    Reach(c.from);
    // The settings the rig copies from an encounter it turns to.
    const auto copied = [&] {
      engine::Json j;
      for (const char* f :
           {"_lookAtTarget", "_targetFOV", "_cameraPosition", "_lookAtTargetAnglez", "_lookAtDuration"}) {
        j[f] = test::Field(cam(), f);
      }
      return j;
    };
    if (c.request == Request::LookAt && c.from == State::lookAtTarget) {
      // The rig holds this encounter's settings already: change them, so that copying them again would show.
      test::SetField(action(), "_FOV", 70);
      test::SetField(action(), "_cameraPosition", "Left");
      test::SetField(action(), "_cameraAngleZ", -10);
      test::SetField(action(), "_lookDuration", 3);
    }
    const engine::Json before = copied();
    switch (c.request) {
      case Request::LookAt:
        cam().LookAt(&action());
        break;
      case Request::Forward:
        cam().ChangeDirection(&trigger("Forward"));
        break;
      case Request::LookAtPoint:
        cam().ChangeDirection(&trigger("LookAtPoint"));
        break;
      case Request::Follow:
        cam().Follow(0.5f);
        break;
      case Request::Win:
        railshot::Game::OnWinGameAction.Raise();
        break;
    }
    w_.Step();
    EXPECT_EQ(cam().CurrentState(), c.next);
    w_.Step(200);
    EXPECT_EQ(cam().CurrentState(), c.later);
    if (c.request == Request::LookAt && c.from != State::playerFollow) {
      EXPECT_EQ(copied(), before);
      if (c.from != State::lookAtTarget) {  // no encounter was taken before
        EXPECT_EQ(test::Field(cam(), "_lookAtTarget"), nullptr);
        EXPECT_EQ(test::Field(cam(), "_targetFOV"), 0);
      }
    }
    // A direction change is always stored, whatever the state.
    if (c.request == Request::Forward) {
      EXPECT_EQ(cam().Direction(), CameraDirection::forward);
    }
    if (c.request == Request::LookAtPoint) {
      EXPECT_EQ(cam().Direction(), CameraDirection::lookAtPoint);
      EXPECT_EQ(test::Field(cam(), "_lookAxis"), "XZ");
      EXPECT_EQ(test::Field(cam(), "_lookTargetTransform"), w_.Get("/LookPoint").transform().Path());
    }
  }
}

TEST_F(Rig, AnAcceptedLookAtCopiesTheEncountersCameraSettings) {
  Reach(State::playerFollow);
  cam().LookAt(&action());
  EXPECT_EQ(test::Field(cam(), "_lookAtTarget"), target().Path());
  EXPECT_EQ(test::Field(cam(), "_targetFOV"), 40);
  EXPECT_EQ(test::Field(cam(), "_cameraPosition"), test::EnumJson(railshot::Actions::CameraPosition::Right));
  EXPECT_EQ(test::Field(cam(), "_lookAtTargetAnglez"), 10);
  EXPECT_EQ(test::Field(cam(), "_lookAtDuration"), 2);
}

TEST_F(Rig, ADirectionChangedDuringAnEncounterIsTheOneTheCameraReturnsTo) {
  Reach(State::playerFollow);
  cam().LookAt(&action());
  w_.Step(130);
  ASSERT_EQ(cam().CurrentState(), State::lookAtTarget);
  cam().ChangeDirection(&trigger("LookAtPoint"));
  w_.Step();
  EXPECT_EQ(cam().CurrentState(), State::lookAtTarget);
  cam().Follow(1);
  w_.Step(61);
  ASSERT_EQ(cam().CurrentState(), State::playerFollow);
  ExpectNear(rig().Position(), cam().PlayerFollowPosition(CameraDirection::lookAtPoint));
  ExpectNear(rig().Position(), {4.242641f, 2, -4.242641f});
}

TEST_F(Rig, AWinStopsTheRigAtOnceAndLeavesItOnlyTurning) {
  Reach(State::playerFollow);
  w_.Step(30);  // the follow smoothing fades in over half a second
  ASSERT_FLOAT_EQ(test::FieldAs<float>(cam(), "_lerpDirectionPower"), 1);
  rig().SetRotation(engine::Euler(0, 60, 0));
  railshot::Game::OnWinGameAction.Raise();
  const Vec3 at = rig().Position();
  player().SetPosition({0, 0, 10});
  float angle = engine::QuatAngle(rig().Rotation(), cam().PlayerFollowRotation(cam().Direction()));
  for (int i = 0; i < 30; ++i) {
    w_.Step();
    const float now = engine::QuatAngle(rig().Rotation(), cam().PlayerFollowRotation(cam().Direction()));
    EXPECT_LT(now, angle);
    angle = now;
  }
  EXPECT_EQ(rig().Position(), at);
  EXPECT_EQ(cam().CurrentState(), State::finish);
}

}  // namespace
