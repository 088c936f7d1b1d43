// The solvers in a world stepped frame by frame: the pose they found comes back before the next animation
// step, on animated and still bones, with bones shared by two solvers, and when their owner stops calling.
#include "engine/ik/ik_solver.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/ik/aim_ik.h"
#include "engine/ik/ik_pose_restore.h"
#include "engine/ik/limb_ik.h"
#include "engine/scene/registry.h"
#include "support/test_world.h"

namespace {

using Pose = std::vector<engine::Quat>;

// Owns an arm's solvers as the character's parts do: disables them when created and updates them by hand
// after animation, limb first. Records the bones' local rotations in the animation step (it comes before the
// animator in the file, so it sees the pose the animator starts from), right before it solves (the animated
// pose) and right after.
class IkTestDriver : public engine::Component {
 public:
  static void Declare(engine::TypeBuilder<IkTestDriver>& t) {
    t.RS_FIELD(limb).RS_FIELD(aim).RS_FIELD(bones);
  }

  void Awake() override {
    limb->SetEnabled(false);
    if (aim) aim->SetEnabled(false);
  }
  void Animate(const engine::Frame&) override { beforeAnimation.push_back(Current()); }
  void LateUpdate(const engine::Frame&) override {
    animated.push_back(Current());
    limb->UpdateSolver();
    endAfterLimb.push_back(limb->end->Position());
    if (aim) aim->UpdateSolver();
    solved.push_back(Current());
  }

  engine::Ref<engine::LimbIK> limb;
  engine::Ref<engine::AimIK> aim;
  std::vector<engine::Ref<engine::Transform>> bones;
  std::vector<Pose> beforeAnimation;
  std::vector<Pose> animated;
  std::vector<Pose> solved;
  std::vector<engine::Vec3> endAfterLimb;

 private:
  Pose Current() const {
    Pose p;
    for (const auto& b : bones) p.push_back(b->LocalRotation());
    return p;
  }
};

class IkSolverTest : public ::testing::Test {
 protected:
  IkSolverTest() { engine::Registry::Instance().Register<IkTestDriver>("IkTestDriver"); }
  void SetUp() override { ASSERT_TRUE(w_.Load("animated")) << w_.Errors(); }

  IkTestDriver& Driver() { return *w_.Get("/Arm").GetComponent<IkTestDriver>(); }
  engine::Vec3 At(std::string_view path) { return w_.Get(path).transform().Position(); }

  test::TestWorld w_{1.0 / 60.0, test::Fixture("ik/assets")};
};

TEST_F(IkSolverTest, BonesHoldTheAnimatedPoseAgainBeforeEachAnimationStep) {
  // The upper bone is animated, the lower and end bones are not, and the aim solver shares the lower bone
  // with the limb: every bone must come back exactly, each frame, whatever the two solvers did to it.
  w_.Step(40);
  const IkTestDriver& d = Driver();
  ASSERT_EQ(d.beforeAnimation.size(), 41u);
  ASSERT_EQ(d.animated.size(), 41u);
  for (std::size_t frame = 1; frame < d.beforeAnimation.size(); ++frame) {
    SCOPED_TRACE(testing::Message() << "frame " << frame + 1);
    for (std::size_t bone = 0; bone < 3; ++bone) {
      EXPECT_EQ(d.beforeAnimation[frame][bone], d.animated[frame - 1][bone]) << "bone " << bone;
      EXPECT_NE(d.solved[frame - 1][bone], d.animated[frame - 1][bone]) << "bone " << bone << " never turned";
    }
  }
  EXPECT_NE(d.animated[0][0], d.animated[40][0]) << "the upper bone was meant to swing";
  EXPECT_EQ(d.animated[40][1], d.animated[0][1]) << "the lower bone crept";
  EXPECT_EQ(engine::IkPoseRestore::Pending(w_.world()), 6u)
      << "only the last frame's turns wait: two bones for each limb, two for the aim";
}

TEST_F(IkSolverTest, LimbReachesItsTargetEveryFrameWhileTheAnimationSwingsIt) {
  w_.Step(60);
  const IkTestDriver& d = Driver();
  for (std::size_t frame = 0; frame < d.endAfterLimb.size(); ++frame) {
    SCOPED_TRACE(testing::Message() << "frame " << frame + 1);
    EXPECT_LT(engine::Distance(d.endAfterLimb[frame], {1, 1.5f, 0.5f}), 1e-4f);
  }
}

TEST_F(IkSolverTest, SolvingEveryFrameAtHalfWeightDoesNotCreepTowardsTheTarget) {
  // The still arm solves itself (enabled) at weight 0.5 on bones nothing animates: without the restore each
  // frame would start from the last answer and the end would close in on the target.
  const engine::Vec3 first = At("/StillArm/Upper/Lower/End");
  EXPECT_LT(engine::Distance(first, {1.5f, 0.75f, 10}), 1e-4f);
  for (int frame = 0; frame < 30; ++frame) {
    w_.Step();
    EXPECT_LT(engine::Distance(At("/StillArm/Upper/Lower/End"), first), 1e-5f) << "frame " << frame + 2;
  }
}

TEST_F(IkSolverTest, PoseComesBackWhenTheOwnerStopsSolving) {
  // As when the character dies and its arm IK is switched off: the next frame shows the animation alone.
  w_.Step(5);
  Driver().SetEnabled(false);
  w_.Get("/StillArm").GetComponent<engine::LimbIK>()->SetEnabled(false);
  w_.Step();
  EXPECT_LT(engine::Distance(At("/StillArm/Upper/Lower/End"), {2, 0, 10}), 1e-5f);
  EXPECT_EQ(w_.Get("/Arm/Upper/Lower").transform().LocalRotation(), engine::Euler(0, 0, 5));
  EXPECT_EQ(w_.Get("/Arm/Upper/Lower/End").transform().LocalRotation(), engine::Euler(0, 20, 0));
  EXPECT_EQ(engine::IkPoseRestore::Pending(w_.world()), 0u);
}

TEST_F(IkSolverTest, TurnsLeftOnADeactivatedObjectStillComeBack) {
  // Deactivating the still arm drops its own restore with its routines; the restore that the other solvers of
  // the world scheduled gives its bones back all the same.
  w_.Step(3);
  w_.Get("/StillArm").SetActive(false);
  w_.Step();
  EXPECT_LT(engine::Distance(At("/StillArm/Upper/Lower/End"), {2, 0, 10}), 1e-5f);
}

// Every bone of `d`'s arm holds, before each animation step, exactly the pose the animation gave it in the
// frame before, and each frame's solve did turn it.
void ExpectRestoredEachFrame(const IkTestDriver& d) {
  ASSERT_EQ(d.beforeAnimation.size(), d.animated.size());
  for (std::size_t frame = 1; frame < d.beforeAnimation.size(); ++frame) {
    SCOPED_TRACE(testing::Message() << "frame " << frame + 1);
    for (std::size_t bone = 0; bone < 3; ++bone) {
      EXPECT_EQ(d.beforeAnimation[frame][bone], d.animated[frame - 1][bone]) << "bone " << bone;
      EXPECT_NE(d.solved[frame - 1][bone], d.animated[frame - 1][bone]) << "bone " << bone << " never turned";
    }
  }
}

TEST_F(IkSolverTest, TwoWorldsKeepAndRestoreOnlyTheirOwnBonesAndOneGoingLeavesTheOther) {
  // A second world with the same animated arms, stepped at twice the rate so that the two worlds' frame
  // counts differ: each world's record holds only its own turns and gives back only its own bones.
  auto other = std::make_unique<test::TestWorld>(1.0 / 60.0, test::Fixture("ik/assets"));
  ASSERT_TRUE(other->Load("animated")) << other->Errors();
  IkTestDriver& otherDriver = *other->Get("/Arm").GetComponent<IkTestDriver>();
  for (int i = 0; i < 20; ++i) {
    w_.Step();
    EXPECT_EQ(engine::IkPoseRestore::Pending(w_.world()), 6u) << "step " << i;
    other->Step(2);
    EXPECT_EQ(engine::IkPoseRestore::Pending(other->world()), 6u) << "step " << i;
  }
  {
    SCOPED_TRACE("first world");
    ExpectRestoredEachFrame(Driver());
  }
  {
    SCOPED_TRACE("second world");
    ExpectRestoredEachFrame(otherDriver);
  }
  EXPECT_EQ(Driver().animated.size(), 21u);
  EXPECT_EQ(otherDriver.animated.size(), 41u);

  // The second world goes with its bones still turned; the first world's turns wait as before and come back.
  other.reset();
  EXPECT_EQ(engine::IkPoseRestore::Pending(w_.world()), 6u);
  w_.Step(10);
  ExpectRestoredEachFrame(Driver());
  EXPECT_EQ(engine::IkPoseRestore::Pending(w_.world()), 6u);
  Driver().SetEnabled(false);
  w_.Get("/StillArm").GetComponent<engine::LimbIK>()->SetEnabled(false);
  w_.Step();
  EXPECT_EQ(engine::IkPoseRestore::Pending(w_.world()), 0u);
  EXPECT_EQ(w_.Get("/Arm/Upper/Lower").transform().LocalRotation(), engine::Euler(0, 0, 5));
}

}  // namespace
