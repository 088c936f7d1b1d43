// Billboards: they face the rig's root position every frame, also while the rig glides between views.
#include "camera/look_at_camera.h"

#include <gtest/gtest.h>

#include "camera/player_cam.h"
#include "support/test_world.h"
#include "ui/ui_controller.h"

namespace {

TEST(Billboard, FacesTheRigWhereItStoodWhenTheFrameBegan) {
  test::TestWorld w{1.0 / 60.0};
  ASSERT_TRUE(w.Load(test::Fixture("camera/rig.json"))) << w.Errors();
  engine::Transform& sign = w.Get("/Sign").transform();
  railshot::UIController::Instance()->OnStart_BtnClick();
  // The billboard turns in the frame's update; the rig moves later in the frame.
  for (int i = 0; i < 90; ++i) {
    const engine::Vec3 rig = railshot::PlayerCam::Instance()->Position();
    w.Step();
    const engine::Vec3 toRig = engine::Normalize(rig - sign.Position());
    EXPECT_NEAR(engine::Dot(sign.Forward(), toRig), 1, 1e-5f) << "frame " << i;
  }
}

}  // namespace
