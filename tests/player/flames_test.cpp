// The flames and trails: the foot flames' fade to half strength and back on real time (every foot driven to
// the first one's authored values), the trails through the run and its encounters, and flames put out at
// death that leave their live particles to finish.
#include <gtest/gtest.h>

#include "player/body_scene.h"
#include "player/player_flames.h"

namespace {

class FlameSet : public test::BodyScene {};

TEST_F(FlameSet, FootFlamesFadeToHalfAndBackOverARealSecondEach) {
  for (float scale : {1.0f, 0.0f}) {
    SCOPED_TRACE(scale);
    ASSERT_TRUE(w_.Load(test::Fixture("player/body.json"))) << w_.Errors();
    HoldScale(scale);
    w_.Step();
    // The first foot flame is authored at speed 2 and lifetime 0.8, the second at 5 and 3.
    EXPECT_FLOAT_EQ(Watched<float>(Flames(), "_idleSpeedMultiplier"), 2);
    EXPECT_FLOAT_EQ(Watched<float>(Flames(), "_idleLifetimeMultiplier"), 0.8f);
    Flames().FootsSetActive(false);
    StepSeconds(0.5 - 1.0 / 60);
    for (const char* foot : {kLeftFoot, kRightFoot}) {
      SCOPED_TRACE(foot);
      EXPECT_NEAR(Flame(foot).speedMultiplier, 2 * 0.75f, 1e-4f);
      EXPECT_NEAR(Flame(foot).lifetimeMultiplier, 0.8f * 0.75f, 1e-4f);
    }
    EXPECT_FLOAT_EQ(Watched<float>(Flames(), "_currentMultiplier"), 1);
    StepSeconds(0.5);
    for (const char* foot : {kLeftFoot, kRightFoot}) {
      EXPECT_FLOAT_EQ(Flame(foot).speedMultiplier, 1);
      EXPECT_FLOAT_EQ(Flame(foot).lifetimeMultiplier, 0.4f);
    }
    // The fade keeps its end value from the frame after its last step on.
    w_.Step();
    EXPECT_FLOAT_EQ(Watched<float>(Flames(), "_currentMultiplier"), 0.5f);
    Flames().FootsSetActive(true);
    StepSeconds(1);
    w_.Step();
    for (const char* foot : {kLeftFoot, kRightFoot}) {
      EXPECT_FLOAT_EQ(Flame(foot).speedMultiplier, 2);
      EXPECT_FLOAT_EQ(Flame(foot).lifetimeMultiplier, 0.8f);
    }
    EXPECT_FLOAT_EQ(Watched<float>(Flames(), "_currentMultiplier"), 1);
    // Burning all the while: the fade changes the strength, never whether they emit.
    EXPECT_TRUE(Flame(kLeftFoot).IsEmitting());
  }
}

TEST_F(FlameSet, TrailsComeOnAGameSecondInAndGoOffForEachEncounter) {
  StepSeconds(0.9);
  EXPECT_FALSE(Trail(kLeftHand).emitting);
  StepSeconds(0.2);
  EXPECT_TRUE(Trail(kLeftHand).emitting);
  EXPECT_TRUE(Trail(kRightHand).emitting);
  StartEncounter();
  EXPECT_FALSE(Trail(kLeftHand).emitting);
  EXPECT_FALSE(Trail(kRightHand).emitting);
  StepSeconds(0.5);
  EndEncounter();
  EXPECT_TRUE(Trail(kLeftHand).emitting);
  EXPECT_TRUE(Trail(kRightHand).emitting);
}

TEST_F(FlameSet, PuttingEverythingOutLeavesTheLiveParticlesToFinish) {
  StepSeconds(0.5);
  const int live = Flame(kLeftHand).ParticleCount();
  ASSERT_GT(live, 0);
  ASSERT_GT(Flame(kLeftFoot).ParticleCount(), 0);
  Flames().DisableAll();
  for (const char* at : {kLeftHand, kRightHand, kLeftFoot, kRightFoot})
    EXPECT_FALSE(Flame(at).IsEmitting()) << at;
  EXPECT_EQ(Flame(kLeftHand).ParticleCount(), live);
  w_.Step();
  EXPECT_GT(Flame(kLeftHand).ParticleCount(), 0);
  // The hand flames' particles live 0.3 s, the left foot's 0.8 s, the right foot's 3 s.
  StepSeconds(1);
  EXPECT_EQ(Flame(kLeftHand).ParticleCount(), 0);
  EXPECT_GT(Flame(kRightFoot).ParticleCount(), 0);
  StepSeconds(2.5);
  for (const char* at : {kLeftHand, kRightHand, kLeftFoot, kRightFoot})
    EXPECT_EQ(Flame(at).ParticleCount(), 0) << at;
}

}  // namespace
