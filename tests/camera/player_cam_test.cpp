// The camera rig's placement: the follow offset taken from the scene, the views against hand-computed
// cases, the state table and how each state answers the character's and the encounters' requests.
#include "camera/player_cam.h"

#include <gtest/gtest.h>

#include "encounters/action.h"
#include "engine/render/camera.h"
#include "game/game.h"
#include "path/path_trigger.h"
#include "player/player.h"
#include "support/expect_near.h"
#include "support/test_world.h"

namespace {

using railshot::CameraDirection;
using railshot::PlayerCam;
using State = railshot::PlayerCam::State;
using engine::Vec3;

void ExpectNear(Vec3 actual, Vec3 expected, float tolerance = 1e-4f) {
  test::ExpectNearVec(actual, expected, tolerance);
}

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

  test::TestWorld w_{1.0 / 60.0};
};

TEST_F(Rig, TakesItsFollowOffsetFromTheScenePlacementAndLeavesTheCharacter) {
  EXPECT_TRUE(engine::ApproxEqual(cam()._offsetPosition, {0, 2, -6}));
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
    cam()._menuOffset = c.offset;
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
    player().SetPosition(c.character);
    target().SetPosition(c.target);
    cam()._lookAtTarget = &target();
    cam()._actionTargetHeight = c.height;
    cam()._lookAtTargetAnglez = c.roll;
    cam()._cameraPosition = c.side;
    cam()._actionCameraOffset = c.sideOffsets;
    cam()._offsetDistance = c.distance;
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
    rig().SetPositionAndRotation({0, 0, 0}, engine::Euler(0, 180, 0));
    target().SetPosition(c.target);
    cam()._lookAtTarget = &target();
    cam()._lookAtTargetAnglez = c.roll;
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
    cam()._lookAxis = c.axis;
    cam()._lookTargetTransform = &w_.Get("/LookPoint").transform();
    rig().SetPosition({0, 2, -6});
    ExpectNear(cam().PlayerFollowPosition(CameraDirection::lookAtPoint), c.position);
    ExpectNear(cam().PlayerFollowRotation(CameraDirection::lookAtPoint) * engine::kForward,
               engine::Normalize(c.direction));
  }
}

TEST_F(Rig, TheBobAdvancesOnGameTimeAndWrapsOnce) {
  cam()._curFloatingTime = 0.9f;
  w_->time().SetScale(0.5f);
  w_.Step();  // the menu view leaves the phase alone
  EXPECT_FLOAT_EQ(cam()._curFloatingTime, 0.9f);
  const Vec3 offset = cam().FloatingOffset();  // 1/60 s at half speed, 0.5 cycles a second
  EXPECT_NEAR(cam()._curFloatingTime, 0.9f + 0.5f / 60 * 0.5f, 1e-6f);
  const float c = cam()._floatingCurve.Evaluate(cam()._curFloatingTime);
  ExpectNear(offset, {0.05f * c, 0.1f * c, 0}, 1e-6f);
  cam()._curFloatingTime = 0.999f;
  cam().FloatingOffset();
  EXPECT_NEAR(cam()._curFloatingTime, 0.999f + 0.5f / 60 * 0.5f - 1, 1e-6f);
}

// What each state does with each request, as the rig's state table says: ignored requests copy nothing.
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
    cam()._state = c.from;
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
      EXPECT_EQ(cam()._lookAtTarget.Get(), nullptr);
      EXPECT_EQ(cam()._targetFOV, 0);
    }
    // A direction change is always stored, whatever the state.
    if (c.request == Request::Forward) {
      EXPECT_EQ(cam().Direction(), CameraDirection::forward);
    }
    if (c.request == Request::LookAtPoint) {
      EXPECT_EQ(cam().Direction(), CameraDirection::lookAtPoint);
      EXPECT_EQ(cam()._lookAxis, railshot::CameraLookAxis::XZ);
      EXPECT_EQ(cam()._lookTargetTransform.Get(), &w_.Get("/LookPoint").transform());
    }
  }
}

TEST_F(Rig, AnAcceptedLookAtCopiesTheEncountersCameraSettings) {
  cam()._state = State::playerFollow;
  cam().LookAt(&action());
  EXPECT_EQ(cam()._lookAtTarget.Get(), &target());
  EXPECT_EQ(cam()._targetFOV, 40);
  EXPECT_EQ(cam()._cameraPosition, railshot::Actions::CameraPosition::Right);
  EXPECT_EQ(cam()._lookAtTargetAnglez, 10);
  EXPECT_EQ(cam()._lookAtDuration, 2);
}

TEST_F(Rig, ADirectionChangedDuringAnEncounterIsTheOneTheCameraReturnsTo) {
  cam()._state = State::playerFollow;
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
  cam()._state = State::playerFollow;
  cam()._lerpDirectionPower = 1;
  w_.Step();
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
