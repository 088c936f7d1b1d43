// The body's weight: the roll a turn of the path asks for and how the body banks into it, the turn to an
// encounter's target on real time (also with time frozen, when banking and the lag stand still), a target on
// the body itself, and the lagging direction the limbs are placed against.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "player/body_scene.h"
#include "player/player_inertia.h"
#include "support/expect_near.h"

namespace {

class BodyInertia : public test::BodyScene {
 protected:
  /// Stands the character 2 units past the path's right-angle corner at P1, facing `yaw`, going at `speed`
  /// but not moving on (the mover stays off), so the look-behind stretch of speed / 5 reaches back over the
  /// corner for speeds above 10.
  void StandPastTheCorner(float yaw, float speed) {
    Mover().SetDistance(22);
    Mover().SetCurrentSpeed(speed);
    Character().transform().SetRotation(engine::Euler(0, yaw, 0));
  }
  engine::Vec3 Direction() { return Watched<engine::Vec3>(Inertia(), "_inertiaDirection"); }
};

TEST_F(BodyInertia, ATurnOfNinetyDegreesBanksTheBodyByRollPowerOver180) {
  struct Case {
    float rollPower;
    float yaw;    // the root's facing; the path behind runs along +z
    float speed;  // look-behind = speed / 5
    float roll;   // the roll the turn asks for
  };
  const std::vector<Case> cases = {
      {180, 90, 15, -90},  // facing +x, the path behind along +z: a right turn
      {180, -90, 15, 90},  // facing -x: the same turn the other way
      {1, 90, 15, -0.5f},  // the default power barely banks
      {400, 90, 15, -90},  // held at the limit
      {180, 45, 15, -45},  // half the turn
      {180, 90, 5, 0},     // slow: the look-behind stays past the corner, along the facing
      {180, 90, 0, 0},     // standing: the path at its own place
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "power " << c.rollPower << ", yaw " << c.yaw << ", speed " << c.speed);
    ASSERT_TRUE(w_.Load(test::Fixture("player/body.json"))) << w_.Errors();
    test::SetField(Inertia(), "_rollPower", c.rollPower);
    StandPastTheCorner(c.yaw, c.speed);
    EXPECT_NEAR(Inertia().RollTarget(), c.roll, 1e-3f);
    const engine::Quat start = Body().transform().LocalRotation();
    w_.Step();
    // One frame closes 1/60 of the way (the lerp rate 1 per second of game time) about the body's own z axis.
    const engine::Quat goal = engine::AngleAxis(c.roll, engine::kForward);
    EXPECT_LT(
        engine::QuatAngle(Body().transform().LocalRotation(), engine::RotationBlend(start, goal, 1.0f / 60)),
        1e-2f);
    StepSeconds(12);
    EXPECT_LT(engine::QuatAngle(Body().transform().LocalRotation(), goal), 0.05f);
    // The root keeps its facing: the roll is the body's alone.
    EXPECT_LT(engine::QuatAngle(Character().transform().Rotation(), engine::Euler(0, c.yaw, 0)), 1e-3f);
  }
}

TEST_F(BodyInertia, RunningTheCornerBanksTheBodyWhileTheMoverTurnsTheRoot) {
  test::SetField(Inertia(), "_rollPower", 180);
  Mover().SetDistance(12);
  Mover().StartMove();
  Mover().SetCurrentSpeed(10);
  float deepest = 0;
  for (int i = 0; i < 120; ++i) {
    w_.Step();
    const float z = engine::ToEuler(Body().transform().LocalRotation()).z;
    deepest = std::min(deepest, z > 180 ? z - 360 : z);
    // The mover sets the root's facing every frame; the root itself never rolls.
    EXPECT_NEAR(Character().transform().Up().y, 1, 1e-4f);
  }
  // The right turn rolls the body about its forward axis, to negative angles, and the roll builds up.
  EXPECT_LT(deepest, -1.0f);
}

TEST_F(BodyInertia, TheBodyTurnsToTheEncountersTargetOnRealTimeWhileFrozenTimeHoldsBankAndLag) {
  test::SetField(Inertia(), "_rollPower", 180);
  StandPastTheCorner(90, 15);
  StepSeconds(0.5);
  StartEncounter();
  HoldScale(0);
  const engine::Vec3 forwardBefore = Watched<engine::Vec3>(Inertia(), "_inertiaForward");
  EXPECT_FALSE(Watched<bool>(Inertia(), "_canRoll"));
  StepSeconds(0.2);
  const engine::Quat early = Body().transform().Rotation();
  StepSeconds(4);
  // Facing the target from the body, upright, with the encounter's tilt of 10° about the body's forward axis.
  const engine::Vec3 to = w_.Get("/Target").transform().Position() - Body().transform().Position();
  const float yaw = engine::ToEuler(engine::LookRotation(to)).y;
  EXPECT_LT(engine::QuatAngle(Body().transform().Rotation(), engine::Euler(0, yaw, 10)), 0.1f);
  EXPECT_GT(engine::QuatAngle(early, Body().transform().Rotation()), 1.0f);
  // The lagging copy of the forward axis does not move on frozen time; the direction stays within its bound.
  EXPECT_TRUE(engine::ApproxEqual(Watched<engine::Vec3>(Inertia(), "_inertiaForward"), forwardBefore));
  EXPECT_LE(engine::Distance(Direction(), Body().transform().Forward()), 0.1f + 1e-5f);
  // Back in flight the body banks again, on game time: frozen, it holds still.
  EndEncounter();
  HoldScale(0);
  const engine::Quat held = Body().transform().LocalRotation();
  StepSeconds(1);
  EXPECT_TRUE(Watched<bool>(Inertia(), "_canRoll"));
  EXPECT_LT(engine::QuatAngle(Body().transform().LocalRotation(), held), 1e-4f);
}

TEST_F(BodyInertia, ATargetOnTheBodyItselfKeepsTheBodysRotation) {
  w_.Get("/Target").transform().SetPosition(Body().transform().Position());
  StartEncounter();
  const engine::Quat before = Body().transform().Rotation();
  StepSeconds(1);
  const engine::Quat after = Body().transform().Rotation();
  EXPECT_LT(engine::QuatAngle(before, after), 1e-4f);
  EXPECT_FALSE(std::isnan(after.w));
}

TEST_F(BodyInertia, TheLaggingDirectionStartsOnTheForwardAxisAndTrailsATurnByAtMostATenth) {
  EXPECT_TRUE(engine::ApproxEqual(Direction(), Body().transform().Forward()));
  // A sudden quarter turn of the character: the direction lags behind the new forward axis, never by more
  // than 0.1, and settles back onto it.
  Character().transform().SetRotation(engine::Euler(0, 90, 0));
  float widest = 0;
  for (int i = 0; i < 30; ++i) {
    w_.Step();
    const engine::Vec3 f = Body().transform().Forward();
    widest = std::max(widest, engine::Distance(Direction(), f));
    EXPECT_LE(engine::Distance(Direction(), f), 0.1f + 1e-5f);
    // The lag points back towards where the body faced before the turn.
    EXPECT_LT(Direction().z, 0.1f + 1e-5f);
  }
  EXPECT_NEAR(widest, 0.1f, 1e-5f);
  StepSeconds(5);
  EXPECT_LT(engine::Distance(Direction(), Body().transform().Forward()), 1e-3f);
  const engine::Quat look = Watched<engine::Quat>(Inertia(), "_inertiaRotation");
  EXPECT_LT(engine::QuatAngle(look, engine::LookRotation(Direction())), 1e-2f);
}

}  // namespace
