// The legs: their weights fade out and in over a real second at any time scale, an encounter that ends within
// the fade, and where each leg aims (the right one past the left leg's aim transform).
#include <gtest/gtest.h>

#include "player/body_scene.h"
#include "player/hand.h"
#include "player/player_foots_ik.h"
#include "support/expect_near.h"

namespace {

class Legs : public test::BodyScene {
 protected:
  float Left() { return Aim(kLeftThigh).Weight(); }
  float Right() { return Aim(kRightThigh).Weight(); }
};

TEST_F(Legs, WeightsFadeOverARealSecondAtAnyScale) {
  for (float scale : {1.0f, 0.2f, 0.0f}) {
    SCOPED_TRACE(scale);
    ASSERT_TRUE(w_.Load(test::Fixture("player/body.json"))) << w_.Errors();
    w_.Step();
    ASSERT_FLOAT_EQ(Left(), 1);
    StartEncounter();
    HoldScale(scale);
    // Eased: half-way in time is half-way in weight, a quarter in is well short of a quarter.
    StepSeconds(0.25 - 1.0 / 60);
    EXPECT_NEAR(Left(), 1 - 4 * 0.25f * 0.25f * 0.25f, 1e-4f);
    StepSeconds(0.25);
    EXPECT_NEAR(Left(), 0.5f, 1e-4f);
    EXPECT_FLOAT_EQ(Right(), Left());
    StepSeconds(0.5);
    EXPECT_FLOAT_EQ(Left(), 0);
    EXPECT_FLOAT_EQ(Right(), 0);
    EndEncounter();
    w_.Step();
    HoldScale(scale);
    StepSeconds(1);
    EXPECT_FLOAT_EQ(Left(), 1);
    EXPECT_FLOAT_EQ(Right(), 1);
  }
}

TEST_F(Legs, AnEncounterEndingHalfASecondInBringsTheLegsBackASecondAfterItsEnd) {
  w_.Step();
  // The right leg starts elsewhere: both end on the blend's value all the same.
  Aim(kRightThigh).SetWeight(0.3f);
  StartEncounter();
  StepSeconds(0.5);
  const float atEnd = Left();
  EXPECT_GT(atEnd, 0.4f);
  EXPECT_LT(atEnd, 0.5f);
  EndEncounter();
  StepSeconds(0.5);
  // Both blends run; the later one, from where the legs were, has the last word each frame.
  EXPECT_GT(Left(), atEnd);
  EXPECT_FLOAT_EQ(Right(), Left());
  StepSeconds(0.5);
  EXPECT_FLOAT_EQ(Left(), 1);
  EXPECT_FLOAT_EQ(Right(), 1);
  StepSeconds(1);
  EXPECT_FLOAT_EQ(Left(), 1);
}

TEST_F(Legs, TheLeftLegTrailsBehindTheBodyAndTheRightOnePastTheLeftLegsAimTransform) {
  // The left leg left unturned, so that its foot stays where the right leg's aim point was taken from.
  w_.Step();
  Aim(kLeftThigh).SetWeight(0);
  w_.Step();
  const engine::Vec3 dir = test::FieldAs<engine::Vec3>(Inertia(), "_inertiaDirection");
  test::ExpectNearVec(Aim(kLeftThigh).Target(), Body().transform().Position() - dir * 3.0f, 1e-5f);
  const engine::Vec3 leftFoot = w_.Get(kLeftFoot).transform().Position();
  test::ExpectNearVec(Aim(kRightThigh).Target(), leftFoot - dir, 1e-5f);
  // Moving the left leg's aim transform moves the right leg's aim point with it.
  engine::Transform& foot = w_.Get(kLeftFoot).transform();
  foot.SetLocalPosition(foot.LocalPosition() + engine::Vec3(0.3f, 0, 0));
  w_.Step();
  const engine::Vec3 moved = w_.Get(kLeftFoot).transform().Position();
  EXPECT_GT(engine::Distance(moved, leftFoot), 0.2f);
  test::ExpectNearVec(Aim(kRightThigh).Target(),
                      moved - test::FieldAs<engine::Vec3>(Inertia(), "_inertiaDirection"), 1e-5f);
  // The right leg, at full weight, has turned its foot's axis to its aim point.
  const engine::Transform& rightFoot = w_.Get(kRightFoot).transform();
  EXPECT_LT(engine::Angle(rightFoot.Rotation() * engine::Vec3(0, -1, 0),
                          Aim(kRightThigh).Target() - rightFoot.Position()),
            1.0f);
}

}  // namespace
