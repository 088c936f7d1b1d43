// The aim solver run by hand on fixture chains: a head aiming from several poses, a chain whose gun sits off
// the bones, weights, per-bone weights, and a target on the aimed transform itself.
#include "engine/ik/aim_ik.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "support/test_world.h"

namespace {

// Degrees between the aimed axis and the line from the aimed transform to the target.
float AimError(const engine::AimIK& s, engine::Vec3 target) {
  const engine::Transform& aim = *s.AimedTransform();
  return engine::Angle(aim.Rotation() * s.axis, target - aim.Position());
}

struct Pose {
  engine::Vec3 euler;   // the head's found rotation
  engine::Vec3 target;  // where it aims
  engine::Vec3 axis;    // the aimed local axis
};

// Found rotations all round, targets ahead, behind (exactly opposite the axis), above and below.
const Pose kPoses[] = {
    {{0, 0, 0}, {0, 1, 10}, {0, 0, 1}},         {{0, 0, 0}, {0, 1, -4}, {0, 0, 1}},
    {{0, 0, 0}, {3, 5, 1}, {0, 0, 1}},          {{30, 60, 10}, {-2, -3, 0.5f}, {0, 0, 1}},
    {{-80, 200, 45}, {0, 1.01f, 0}, {0, 0, 1}}, {{10, -30, 90}, {4, 1, 4}, {1, 0, 0}},
    {{0, 90, 0}, {0, 9, 0}, {0, -1, 0}},        {{45, 45, 45}, {-5, 1, -5}, {0.3f, 0.4f, -0.5f}},
};

class AimIKTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(w_.Load("aims")) << w_.Errors(); }

  engine::AimIK& Solver(std::string_view path) { return *w_.Get(path).GetComponent<engine::AimIK>(); }

  test::TestWorld w_{1.0 / 60.0, test::Fixture("ik/assets")};
};

TEST_F(AimIKTest, HeadPointsItsAxisAtTheTargetFromEveryPose) {
  engine::AimIK& head = Solver("/Head");
  engine::Transform& bone = w_.Get("/Head").transform();
  for (const Pose& p : kPoses) {
    SCOPED_TRACE(testing::Message() << "pose " << p.euler.x << ", " << p.euler.y << ", " << p.euler.z
                                    << " target " << p.target.x << ", " << p.target.y << ", " << p.target.z);
    bone.SetLocalEulerAngles(p.euler);
    head.axis = p.axis;
    head.SetTarget(p.target);
    head.UpdateSolver();
    EXPECT_LT(AimError(head, p.target), 0.01f);
    EXPECT_EQ(bone.Position(), engine::Vec3(0, 1, 0)) << "aiming moved the bone";
  }
}

TEST_F(AimIKTest, ChainAimsAGunThatSitsOffTheBones) {
  engine::AimIK& body = Solver("/Body");
  const engine::Vec3 targets[] = {{5, 1, 10}, {12, 3, 2}, {-1, 0, 4}, {5, 8, 1}, {6, -2, -6}};
  for (const engine::Vec3& target : targets) {
    SCOPED_TRACE(testing::Message() << "target " << target.x << ", " << target.y << ", " << target.z);
    body.SetTarget(target);
    body.UpdateSolver();
    EXPECT_LT(AimError(body, target), 0.05f);
  }
}

TEST_F(AimIKTest, WeightTurnsTheAxisThatShareOfTheWay) {
  // Found looking along +z; the target is 90 degrees to the right.
  for (const float weight : {0.0f, 0.25f, 0.5f, 1.0f}) {
    SCOPED_TRACE(testing::Message() << "weight " << weight);
    test::TestWorld w(1.0 / 60.0, test::Fixture("ik/assets"));
    ASSERT_TRUE(w.Load("aims")) << w.Errors();
    engine::AimIK& head = *w.Get("/Head").GetComponent<engine::AimIK>();
    const engine::Quat found = w.Get("/Head").transform().LocalRotation();
    head.SetTarget({10, 1, 0});
    head.SetWeight(weight);
    head.UpdateSolver();
    const engine::Vec3 forward = w.Get("/Head").transform().Forward();
    EXPECT_NEAR(engine::Angle({0, 0, 1}, forward), 90 * weight, 0.01f);
    EXPECT_NEAR(forward.y, 0, 1e-5f) << "the axis left the plane of the turn";
    if (weight == 0) {
      EXPECT_EQ(w.Get("/Head").transform().LocalRotation(), found);
    }
  }
}

TEST_F(AimIKTest, BoneWeightsShareTheTurnOutAmongTheBones) {
  engine::AimIK& body = Solver("/Body");
  body.boneWeights = {0, 0, 1};  // only the head turns
  const engine::Quat spine = w_.Get("/Body/Spine").transform().LocalRotation();
  const engine::Quat neck = w_.Get("/Body/Spine/Neck").transform().LocalRotation();
  body.SetTarget({12, 3, 2});
  body.UpdateSolver();
  EXPECT_EQ(w_.Get("/Body/Spine").transform().LocalRotation(), spine);
  EXPECT_EQ(w_.Get("/Body/Spine/Neck").transform().LocalRotation(), neck);
  EXPECT_LT(AimError(body, {12, 3, 2}), 0.05f);
}

TEST_F(AimIKTest, TargetOnTheAimedTransformGivesNoNaN) {
  engine::AimIK& body = Solver("/Body");
  body.SetTarget(w_.Get("/Body/Spine/Neck/Head/Gun").transform().Position());
  body.UpdateSolver();
  for (const char* path : {"/Body/Spine", "/Body/Spine/Neck", "/Body/Spine/Neck/Head"}) {
    const engine::Quat q = w_.Get(path).transform().LocalRotation();
    EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w)) << path;
  }
  Solver("/Head").SetTarget({0, 1, 0});
  Solver("/Head").UpdateSolver();
  EXPECT_EQ(w_.Get("/Head").transform().Forward(), engine::Vec3(0, 0, 1));
}

TEST_F(AimIKTest, AnAimTransformGivenLaterIsTheOneAimed) {
  // As a weapon mounted in the hand hands over its aim transform: the head's own axis no longer counts.
  engine::AimIK& body = Solver("/Body");
  body.SetAimTransform(&w_.Get("/Body/Spine/Neck/Head").transform());
  body.SetTarget({5, 6, 6});
  body.UpdateSolver();
  const engine::Transform& head = w_.Get("/Body/Spine/Neck/Head").transform();
  EXPECT_LT(engine::Angle(head.Forward(), engine::Vec3(5, 6, 6) - head.Position()), 0.05f);
}

}  // namespace
