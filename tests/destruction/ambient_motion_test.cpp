// Props that move on their own (tests/fixtures/destruction/ambient.json): the bob's wave on the world's game
// time, the spin through 90 degrees about x, the delayed removals, and all three standing still while time is
// frozen.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/math/math.h"
#include "support/test_world.h"

namespace {

using engine::Vec3;

class AmbientMotion : public ::testing::Test {
 protected:
  // Steps of a quarter second, so that game time lands on whole seconds exactly.
  void SetUp() override { ASSERT_TRUE(w_.Load(test::Fixture("destruction/ambient.json"))) << w_.Errors(); }
  Vec3 Local(const char* path) { return w_.Get(path).transform().LocalPosition(); }
  bool Alive(const char* path) { return w_->Find(path) != nullptr; }

  test::TestWorld w_{0.25};
};

TEST_F(AmbientMotion, ABobOfPeriodFourAndAmplitudeOneIsUpAfterOneSecondAndDownAfterThree) {
  // The load ran the first frame: game time 0.25.
  struct Sample {
    double gameTime;
    float y;
  };
  const Sample samples[] = {{1, 6}, {2, 5}, {3, 4}, {4, 5}, {5, 6}};
  for (const Sample& s : samples) {
    SCOPED_TRACE(s.gameTime);
    while (w_->time().GameTime() < s.gameTime - 1e-9) w_.Step();
    const Vec3 p = Local("/Bob");
    EXPECT_NEAR(p.y, s.y, 1e-5f);
    // Only y is the bob's: x and z stay where they are.
    EXPECT_FLOAT_EQ(p.x, 2);
    EXPECT_FLOAT_EQ(p.z, 3);
  }
}

TEST_F(AmbientMotion, TheBobKeepsTheWorldsPhaseWhateverItsOwnStart) {
  while (w_->time().GameTime() < 1 - 1e-9) w_.Step();
  // Started a second late, the second bob jumps to the top of the wave with the first.
  w_.Get("/LateBob").SetActive(true);
  w_.Step(4);  // game time 2: both cross their middle going down
  EXPECT_NEAR(Local("/LateBob").y, -2, 1e-5f);
  EXPECT_NEAR(Local("/Bob").y, 5, 1e-5f);
  w_.Step(4);  // game time 3
  EXPECT_NEAR(Local("/LateBob").y, -3, 1e-5f);
  EXPECT_NEAR(Local("/Bob").y - 5, Local("/LateBob").y + 2, 1e-5f);
}

TEST_F(AmbientMotion, ASpinAboutXGoesOnTheSameWayThroughNinetyDegrees) {
  // 90 degrees a second about x, from game time 0.25 to 2.5: the nose goes down, past straight down at 1 s
  // and on over onto the back, never back up.
  const Vec3 right{1, 0, 0};
  for (int frame = 1; frame <= 10; ++frame) {
    const double t = w_->time().GameTime();
    SCOPED_TRACE(testing::Message() << "game time " << t);
    const Vec3 expected = engine::AngleAxis(static_cast<float>(90 * t), right) * Vec3(0, 0, 1);
    const Vec3 forward = w_.Get("/Spin").transform().Forward();
    EXPECT_NEAR(forward.x, expected.x, 1e-4f);
    EXPECT_NEAR(forward.y, expected.y, 1e-4f);
    EXPECT_NEAR(forward.z, expected.z, 1e-4f);
    w_.Step();
  }
}

TEST_F(AmbientMotion, MarkersGoTheirTimeAfterTheyStartAndANegativeTimeIsNone) {
  // Started in the load's frame at game time 0.25: the two without a delay went at its end.
  EXPECT_FALSE(Alive("/MarkerNow"));
  EXPECT_FALSE(Alive("/MarkerPast"));
  EXPECT_TRUE(Alive("/Marker"));
  w_.Step();  // game time 0.5
  EXPECT_TRUE(Alive("/Marker"));
  w_.Step();  // 0.75: half a second after its start
  EXPECT_FALSE(Alive("/Marker"));
}

TEST_F(AmbientMotion, AllThreeStandStillWhileTimeIsFrozen) {
  // Frozen right after the first frame (game time 0.25): the marker is due at 0.75.
  w_->time().SetScale(0);
  const Vec3 bob = Local("/Bob");
  const engine::Quat spin = w_.Get("/Spin").transform().LocalRotation();
  w_.Step(40);  // ten seconds of real time
  EXPECT_EQ(Local("/Bob"), bob);
  EXPECT_EQ(w_.Get("/Spin").transform().LocalRotation(), spin);
  EXPECT_TRUE(Alive("/Marker")) << "its removal waits for game time too";
  // Time runs again and all three go on from where they stood.
  w_->time().SetScale(1);
  w_.Step();  // game time 0.5
  EXPECT_NE(Local("/Bob"), bob);
  EXPECT_NE(w_.Get("/Spin").transform().LocalRotation(), spin);
  EXPECT_TRUE(Alive("/Marker"));
  w_.Step();  // 0.75
  EXPECT_FALSE(Alive("/Marker"));
}

TEST(AmbientSceneErrors, ABobWithoutAPositivePeriodIsRefused) {
  test::TestWorld w;
  EXPECT_FALSE(w.Load(test::Fixture("destruction/errors/ambient_period.json")));
  const std::string errors = w.Errors();
  for (const char* m : {"/Still: FloatingBehaviour.period", "/Backwards: FloatingBehaviour.period"})
    EXPECT_NE(errors.find(m), std::string::npos) << m << "\nin:\n" << errors;
  EXPECT_EQ(errors.find("/Fine"), std::string::npos) << errors;
}

}  // namespace
