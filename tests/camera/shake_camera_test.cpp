// The shot shake: its length in real time at any scale, the roll limits, the exact rest at the end, and two
// shakes side by side.
#include "camera/shake_camera.h"

#include <gtest/gtest.h>

#include "support/fields.h"
#include "support/test_world.h"

namespace {

using railshot::ShakeCamera;

class Shake : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(w_.Load(test::Fixture("camera/rig.json"))) << w_.Errors(); }
  ShakeCamera& shaker() { return *ShakeCamera::Instance(); }
  engine::Transform& shaken() { return w_.Get("/CameraRig/Floating/Shake").transform(); }
  // The roll about the local forward axis in degrees, in (-180, 180].
  float Roll() { return engine::DeltaAngle(0, shaken().LocalEulerAngles().z); }

  test::TestWorld w_{1.0 / 60.0};
};

TEST_F(Shake, LastsAFifthOfARealSecondAtAnyScaleAndEndsExactlyAtRest) {
  for (float scale : {1.0f, 0.2f, 0.0f}) {
    SCOPED_TRACE(scale);
    w_->time().SetScale(scale);
    shaker().ShootShake();  // the first step comes at once
    EXPECT_TRUE(shaker().Shaking());
    EXPECT_NE(shaken().LocalRotation(), engine::kIdentity);
    w_.Step(11);  // the twelfth step reaches the end of the curve
    EXPECT_TRUE(shaker().Shaking());
    w_.Step();
    EXPECT_FALSE(shaker().Shaking());
    EXPECT_EQ(shaken().LocalRotation(), engine::kIdentity);
  }
}

TEST_F(Shake, CurveValuesMapOntoTheRollLimits) {
  struct Case {
    float value;
    float roll;
  };
  const Case cases[] = {{1, 1.5f}, {-1, -1.5f}, {0, 0}, {0.5f, 0.75f}, {3, 1.5f}, {-2, -1.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // A curve that holds at the value over the whole shake.
    test::SetField(shaker(), "_shootShakeCurve", {{"keys", {{0, c.value, 0, 0}, {1, c.value, 0, 0}}}});
    shaker().ShootShake();
    EXPECT_NEAR(Roll(), c.roll, 1e-3f);
    w_.Step(12);
  }
}

TEST_F(Shake, ASecondShotStartsItsOwnFullShakeAFrameLater) {
  ASSERT_TRUE(w_.Load(test::Fixture("camera/shake_full_roll.json"))) << w_.Errors();
  shaker().ShootShake();
  w_.Step(6);  // 0.1 s later
  shaker().ShootShake();
  EXPECT_FALSE(shaker().Shaking());  // the second one cleared the flag and waits a frame
  w_.Step();
  EXPECT_TRUE(shaker().Shaking());
  w_.Step(5);
  // The first ends here and rests the camera; the second, stepping after it in the same frame, rolls it
  // again.
  EXPECT_FALSE(shaker().Shaking());
  EXPECT_NEAR(Roll(), 1.5f, 1e-3f);
  w_.Step(6);
  EXPECT_NEAR(Roll(), 1.5f, 1e-3f);
  w_.Step();
  EXPECT_EQ(shaken().LocalRotation(), engine::kIdentity);
}

}  // namespace
