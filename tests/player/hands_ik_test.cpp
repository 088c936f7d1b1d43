// The arms: the recoil of shots and its recovery, the blends between the flight and aiming poses on real time
// at any time scale, encounters that end within a blend, the reach of the hand and the aim of its axis, and
// death while the arms blend.
#include <gtest/gtest.h>

#include <vector>

#include "player/body_scene.h"
#include "player/hand.h"
#include "player/player_hands_ik.h"
#include "player/player_inertia.h"
#include "support/expect_near.h"

namespace {

using railshot::Hand;
using State = railshot::PlayerHandsIK::State;

class Arms : public test::BodyScene {
 protected:
  float Distance(Hand h) {
    return Watched<float>(Hands(), h == Hand::left ? "_leftHandDistance" : "_rightHandDistance");
  }
  /// Starts the encounter and waits out the blend into the aiming pose.
  void AimAtTheEncounter() {
    StartEncounter();
    StepSeconds(1.1);
    ASSERT_EQ(HandsState(), State::shooting);
  }
};

TEST_F(Arms, TwoShotsFromOneHandRecoilAndRecoverOnRealTime) {
  AimAtTheEncounter();
  const engine::Vec3 point{2, 1, 12};
  EXPECT_FLOAT_EQ(Distance(Hand::left), 0.5f);
  Hands().Shoot(Hand::left, point);
  EXPECT_FLOAT_EQ(Distance(Hand::left), 0.4f);
  EXPECT_TRUE(engine::ApproxEqual(Watched<engine::Vec3>(Hands(), "_leftShootTarget"), point));
  StepSeconds(0.2);
  EXPECT_NEAR(Distance(Hand::left), 0.45f, 1e-5f);
  Hands().Shoot(Hand::left, point);
  EXPECT_NEAR(Distance(Hand::left), 0.35f, 1e-5f);
  // The other hand kept its place and its target.
  EXPECT_FLOAT_EQ(Distance(Hand::right), 0.5f);
  EXPECT_FALSE(engine::ApproxEqual(Watched<engine::Vec3>(Hands(), "_rightShootTarget"), point));
  // It slides back out to the rest distance and no further.
  StepSeconds(0.8);
  EXPECT_FLOAT_EQ(Distance(Hand::left), 0.5f);
}

TEST_F(Arms, ShotsFasterThanTheRecoveryStopTheHandAtTheShoulderPoint) {
  AimAtTheEncounter();
  const engine::Vec3 point{2, 1, 12};
  for (int i = 0; i < 7; ++i) Hands().Shoot(Hand::right, point);
  ASSERT_LT(Distance(Hand::right), 0);
  // Until the next update clamps the distance the target stays on the shoulder point, not behind it.
  EXPECT_TRUE(engine::ApproxEqual(Hands().TargetPosition(Hand::right, State::shooting),
                                  Hands().ShoulderPoint(Hand::right)));
  w_.Step();
  EXPECT_FLOAT_EQ(Distance(Hand::right), 0);
  // A shot aimed at the shoulder point itself leaves no direction: the hand is put on that point.
  StepSeconds(1);
  Hands().Shoot(Hand::right, Hands().ShoulderPoint(Hand::right));
  EXPECT_TRUE(engine::ApproxEqual(Hands().TargetPosition(Hand::right, State::shooting),
                                  Hands().ShoulderPoint(Hand::right)));
}

TEST_F(Arms, BlendsAndRecoilRunOnRealTimeAtAnyScale) {
  for (float scale : {1.0f, 0.2f, 0.0f}) {
    SCOPED_TRACE(scale);
    ASSERT_TRUE(w_.Load(test::Fixture("player/body.json"))) << w_.Errors();
    StartEncounter();
    HoldScale(scale);
    EXPECT_EQ(HandsState(), State::transform);
    EXPECT_FALSE(Flame(kLeftHand).IsEmitting());
    StepSeconds(0.9);
    EXPECT_EQ(HandsState(), State::transform);
    StepSeconds(0.1);
    EXPECT_EQ(HandsState(), State::shooting);
    Hands().Shoot(Hand::left, {0, 1, 12});
    StepSeconds(0.4);
    EXPECT_NEAR(Distance(Hand::left), 0.5f, 1e-5f);
    EndEncounter();
    w_.Step();
    HoldScale(scale);  // the end of the encounter ramps the scale back up
    StepSeconds(0.9);
    EXPECT_EQ(HandsState(), State::transform);
    EXPECT_FALSE(Flame(kLeftHand).IsEmitting());
    StepSeconds(0.1);
    EXPECT_EQ(HandsState(), State::flying);
    EXPECT_TRUE(Flame(kLeftHand).IsEmitting());
    EXPECT_TRUE(Flame(kRightHand).IsEmitting());
  }
}

TEST_F(Arms, AnEncounterEndingWithinTheBlendLeavesTheLastPoseAsked) {
  // Encounters that end (and a next one that starts) within a blend: the newest blend alone decides where
  // the arms end up, and the hand flames follow it, however long the older blends had left to run.
  struct Case {
    const char* name;
    std::vector<bool> starts;  // true: an encounter starts, false: it ends; 0.5 s apart
    State end;
    bool flames;
  };
  const std::vector<Case> cases = {
      {"start, end", {true, false}, State::flying, true},
      {"start, end, start", {true, false, true}, State::shooting, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(w_.Load(test::Fixture("player/body.json"))) << w_.Errors();
    for (std::size_t i = 0; i < c.starts.size(); ++i) {
      if (i > 0) StepSeconds(0.5);
      if (c.starts[i]) {
        StartEncounter();
      } else {
        EndEncounter();
      }
    }
    // 0.7 s after the last change the older blend would have ended: the arms still blend.
    StepSeconds(0.7);
    EXPECT_EQ(HandsState(), State::transform);
    StepSeconds(0.3);
    EXPECT_EQ(HandsState(), c.end);
    EXPECT_EQ(Flame(kLeftHand).IsEmitting(), c.flames);
    EXPECT_EQ(Flame(kRightHand).IsEmitting(), c.flames);
    StepSeconds(1);
    EXPECT_EQ(HandsState(), c.end);
    EXPECT_EQ(Flame(kLeftHand).IsEmitting(), c.flames);
  }
}

TEST_F(Arms, TheHandReachesItsTargetWithinAMillimetreAndPointsAtItsAimPoint) {
  auto check = [&](const char* pose) {
    SCOPED_TRACE(pose);
    for (Hand h : {Hand::left, Hand::right}) {
      const char* arm = h == Hand::left ? kLeftArm : kRightArm;
      const char* hand = h == Hand::left ? kLeftHand : kRightHand;
      const engine::Vec3 target = Limb(arm).Target();
      ASSERT_LT(engine::Distance(Hands().ShoulderBonePosition(h), target), 0.6f) << "out of the arm's reach";
      EXPECT_LT(engine::Distance(w_.Get(hand).transform().Position(), target), 0.001f);
      const engine::Transform& t = w_.Get(hand).transform();
      const engine::Vec3 pointing = t.Rotation() * engine::Vec3(0, -1, 0);
      EXPECT_LT(engine::Angle(pointing, Aim(hand).Target() - t.Position()), 0.5f);
    }
  };
  w_.Step(5);
  EXPECT_TRUE(engine::ApproxEqual(Limb(kLeftArm).Target(), Inertia().IKPosition(Hand::left)));
  EXPECT_TRUE(engine::ApproxEqual(Aim(kLeftHand).Target(), Inertia().AimPosition(Hand::left)));
  check("flying");
  AimAtTheEncounter();
  Hands().Shoot(Hand::left, {1, 2, 12});
  w_.Step();
  // On the line from the shoulder point to the shot's point, at the hand distance of the recoil.
  const engine::Vec3 shoulder = Hands().ShoulderPoint(Hand::left);
  const float d = Watched<float>(Hands(), "_leftHandDistance");
  test::ExpectNearVec(Limb(kLeftArm).Target(),
                      shoulder + engine::Normalize(engine::Vec3(1, 2, 12) - shoulder) * d, 1e-4f);
  EXPECT_TRUE(engine::ApproxEqual(Aim(kLeftHand).Target(), {1, 2, 12}));
  check("shooting");
}

TEST_F(Arms, TheShoulderPointLiesOutwardsAlongTheBodysRightAxis) {
  w_.Step();
  const engine::Vec3 right = Body().transform().Right();
  for (Hand h : {Hand::left, Hand::right}) {
    const float side = h == Hand::left ? -1.0f : 1.0f;
    test::ExpectNearVec(Hands().ShoulderPoint(h), Hands().ShoulderBonePosition(h) + right * (0.1f * side),
                        1e-5f);
  }
}

TEST_F(Arms, DeathWhileTheArmsBlendLeavesEveryFlameOut) {
  // Dying half-way through either blend: the blend ends with the arms, so nothing relights the hand flames.
  for (bool backToFlight : {false, true}) {
    SCOPED_TRACE(backToFlight ? "blend back to flight" : "blend to aiming");
    ASSERT_TRUE(w_.Load(test::Fixture("player/body.json"))) << w_.Errors();
    StartEncounter();
    if (backToFlight) {
      StepSeconds(1.1);
      EndEncounter();
    }
    StepSeconds(0.5);
    ASSERT_EQ(HandsState(), State::transform);
    Character().BulletHit(1000);
    ASSERT_FALSE(Character().Alive());
    EXPECT_FALSE(Hands().Enabled());
    StepSeconds(2);
    EXPECT_FALSE(Flame(kLeftHand).IsEmitting());
    EXPECT_FALSE(Flame(kRightHand).IsEmitting());
    EXPECT_FALSE(Flame(kLeftFoot).IsEmitting());
    EXPECT_FALSE(Flame(kRightFoot).IsEmitting());
    EXPECT_FALSE(Trail(kLeftHand).emitting);
    EXPECT_FALSE(Trail(kRightHand).emitting);
  }
}

}  // namespace
