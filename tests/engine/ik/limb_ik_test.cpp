// The two-bone limb solver run by hand on fixture limbs: reach, straightening, weights, the bend plane and
// its hint, the target transform's rotation, and goals on the root or the end that must give no NaN.
#include "engine/ik/limb_ik.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "support/test_world.h"

namespace {

constexpr float kReach = 2.8284271f;  // two bones of √2

bool Finite(engine::Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

class LimbIKTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(w_.Load("limbs")) << w_.Errors(); }

  engine::LimbIK& Solver(std::string_view limb) { return *w_.Get(limb).GetComponent<engine::LimbIK>(); }
  engine::Vec3 At(std::string_view path) { return w_.Get(path).transform().Position(); }

  test::TestWorld w_{1.0 / 60.0, test::Fixture("ik/assets")};
};

TEST_F(LimbIKTest, EndReachesTargetsWithinReachBentInTheArmsPlane) {
  // The arm starts bent towards +y in the x-y plane; the elbow stays in that plane and on that side.
  const engine::Vec3 targets[] = {{2, 0, 0},     {1, 1.5f, 0},  {0, 2, 0},
                                  {-1, 0.5f, 0}, {0.5f, -1, 0}, {0.3f, 0.1f, 0}};
  for (const engine::Vec3& target : targets) {
    SCOPED_TRACE(testing::Message() << "target " << target.x << ", " << target.y);
    test::TestWorld w(1.0 / 60.0, test::Fixture("ik/assets"));
    ASSERT_TRUE(w.Load("limbs")) << w.Errors();
    engine::LimbIK& arm = *w.Get("/Arm").GetComponent<engine::LimbIK>();
    arm.SetTarget(target);
    arm.UpdateSolver();

    const engine::Vec3 elbow = w.Get("/Arm/Upper/Lower").transform().Position();
    const engine::Vec3 end = w.Get("/Arm/Upper/Lower/End").transform().Position();
    EXPECT_LT(engine::Distance(end, target), 1e-4f);
    EXPECT_NEAR(engine::Length(elbow), std::sqrt(2.0f), 1e-4f) << "the upper bone keeps its length";
    EXPECT_NEAR(elbow.z, 0, 1e-4f) << "the elbow leaves the bend plane";
    // The side the elbow was bent to, turned with the reach: across the goal, away from -z.
    const engine::Vec3 side = engine::Cross(engine::Normalize(target), {0, 0, -1});
    EXPECT_GT(engine::Dot(elbow, side), 0.1f) << "the elbow flipped to the other side of the plane";
  }
}

TEST_F(LimbIKTest, TargetOutOfReachStraightensTheLimbTowardsIt) {
  const engine::Vec3 targets[] = {{10, 3, 0}, {0, 0, -7}, {-3, -3, 3}};
  for (const engine::Vec3& target : targets) {
    SCOPED_TRACE(testing::Message() << "target " << target.x << ", " << target.y << ", " << target.z);
    Solver("/Arm").SetTarget(target);
    Solver("/Arm").UpdateSolver();
    const engine::Vec3 towards = engine::Normalize(target);
    EXPECT_LT(engine::Distance(At("/Arm/Upper/Lower/End"), towards * kReach), 1e-4f);
    EXPECT_LT(engine::Distance(At("/Arm/Upper/Lower"), towards * (kReach / 2)), 1e-4f);
  }
}

TEST_F(LimbIKTest, WeightBlendsTheGoalFromTheFoundEndToTheTarget) {
  struct Case {
    float weight;
    engine::Vec3 end;
  };
  // Found end (2, 0, 0), target (1, 1.5, 0).
  const Case cases[] = {
      {0, {2, 0, 0}}, {0.5f, {1.5f, 0.75f, 0}}, {0.25f, {1.75f, 0.375f, 0}}, {1, {1, 1.5f, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "weight " << c.weight);
    test::TestWorld w(1.0 / 60.0, test::Fixture("ik/assets"));
    ASSERT_TRUE(w.Load("limbs")) << w.Errors();
    engine::LimbIK& arm = *w.Get("/Arm").GetComponent<engine::LimbIK>();
    const engine::Quat upperFound = w.Get("/Arm/Upper").transform().LocalRotation();
    arm.SetTarget({1, 1.5f, 0});
    arm.SetWeight(c.weight);
    arm.UpdateSolver();
    EXPECT_LT(engine::Distance(w.Get("/Arm/Upper/Lower/End").transform().Position(), c.end), 1e-4f);
    if (c.weight == 0) {
      EXPECT_EQ(w.Get("/Arm/Upper").transform().LocalRotation(), upperFound) << "weight 0 turned a bone";
    }
  }
}

TEST_F(LimbIKTest, GoalsOnTheRootOrTheEndGiveNoNaN) {
  // On the root: equal bones fold completely, the end lands on the root. On the end: nothing moves.
  Solver("/Arm").SetTarget({0, 0, 0});
  Solver("/Arm").UpdateSolver();
  for (const char* bone : {"/Arm/Upper/Lower", "/Arm/Upper/Lower/End"}) EXPECT_TRUE(Finite(At(bone))) << bone;
  EXPECT_LT(engine::Length(At("/Arm/Upper/Lower/End")), 1e-4f);
  EXPECT_NEAR(engine::Length(At("/Arm/Upper/Lower")), std::sqrt(2.0f), 1e-4f);

  Solver("/Leg").SetTarget(At("/Leg/Upper/Lower/End"));
  Solver("/Leg").UpdateSolver();
  EXPECT_LT(engine::Distance(At("/Leg/Upper/Lower/End"), {0, 2, 5}), 1e-4f);
  EXPECT_LT(engine::Distance(At("/Leg/Upper/Lower"), {0, 1, 5}), 1e-4f);
}

TEST_F(LimbIKTest, StraightLimbBendsToReachCloserTargets) {
  // The leg is straight along +y, so its pose has no bend plane; along the leg itself the goal gives none
  // either.
  const engine::Vec3 targets[] = {{0, 1.5f, 5}, {0.5f, 1, 5}, {0, 0.2f, 5.3f}};
  for (const engine::Vec3& target : targets) {
    SCOPED_TRACE(testing::Message() << "target " << target.x << ", " << target.y << ", " << target.z);
    test::TestWorld w(1.0 / 60.0, test::Fixture("ik/assets"));
    ASSERT_TRUE(w.Load("limbs")) << w.Errors();
    engine::LimbIK& leg = *w.Get("/Leg").GetComponent<engine::LimbIK>();
    leg.SetTarget(target);
    leg.UpdateSolver();
    const engine::Vec3 knee = w.Get("/Leg/Upper/Lower").transform().Position();
    ASSERT_TRUE(Finite(knee));
    EXPECT_LT(engine::Distance(w.Get("/Leg/Upper/Lower/End").transform().Position(), target), 1e-4f);
    EXPECT_NEAR(engine::Distance(knee, {0, 0, 5}), 1, 1e-4f);
  }
}

TEST_F(LimbIKTest, BendHintChoosesTheSideTheKneeGoes) {
  engine::LimbIK& leg = Solver("/Leg");
  leg.bendHint = &w_.Get("/Leg/Knee").transform();  // in front of the leg (+z)
  leg.SetTarget({0, 1.2f, 5});
  leg.UpdateSolver();
  const engine::Vec3 knee = At("/Leg/Upper/Lower");
  EXPECT_LT(engine::Distance(At("/Leg/Upper/Lower/End"), {0, 1.2f, 5}), 1e-4f);
  EXPECT_GT(knee.z - 5, 0.5f) << "the knee did not bend towards the hint";
  EXPECT_NEAR(knee.x, 0, 1e-4f);
}

TEST_F(LimbIKTest, TargetTransformGivesPositionAndRotationByRotationWeight) {
  // A grip for the second hand: the hand goes to it and, by the rotation weight, takes its rotation too.
  for (const float rotationWeight : {1.0f, 0.5f, 0.0f}) {
    SCOPED_TRACE(testing::Message() << "rotation weight " << rotationWeight);
    test::TestWorld w(1.0 / 60.0, test::Fixture("ik/assets"));
    ASSERT_TRUE(w.Load("limbs")) << w.Errors();
    engine::LimbIK& arm = *w.Get("/Arm").GetComponent<engine::LimbIK>();
    const engine::Transform& grip = w.Get("/Grip").transform();
    const engine::Transform& end = w.Get("/Arm/Upper/Lower/End").transform();
    const engine::Quat endLocal = end.LocalRotation();
    arm.rotationWeight = rotationWeight;
    arm.SetTargetTransform(&w.Get("/Grip").transform());
    arm.SetTarget({9, 9, 9});  // the transform wins
    arm.UpdateSolver();
    EXPECT_LT(engine::Distance(end.Position(), grip.Position()), 1e-4f);
    // What the end would hold with its own rotation kept, against which the blend is measured.
    const engine::Quat own = end.Parent()->Rotation() * endLocal;
    const float apart = engine::QuatAngle(own, grip.Rotation());
    ASSERT_GT(apart, 10.0f);
    EXPECT_NEAR(engine::QuatAngle(end.Rotation(), grip.Rotation()), apart * (1 - rotationWeight), 0.5f);
  }
}

TEST_F(LimbIKTest, SceneDataNamesAChainOfBones) {
  // Bones in the wrong order, or missing, are the scene's fault and the loader says so.
  test::TestWorld w(1.0 / 60.0, test::Fixture("ik/assets"));
  EXPECT_FALSE(w.Load(test::Fixture("ik/bad_limb.json")));
  const std::string errors = w.Errors();
  EXPECT_NE(errors.find("the lower bone does not lie below the upper bone"), std::string::npos) << errors;
  EXPECT_NE(errors.find("end"), std::string::npos) << errors;
}

}  // namespace
