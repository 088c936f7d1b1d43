// The character's body seen in the window build, in the first level: in flight the arms trail behind the
// shoulders with the flames burning at the hands, and at the first encounter the arms point at its target
// with the hand flames out. Drawn on a hidden offscreen context (SDL_VIDEODRIVER=offscreen); skipped where
// none starts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "encounters/action.h"
#include "encounters/action_controller.h"
#include "engine/core/world.h"
#include "engine/ik/limb_ik.h"
#include "engine/particles/particle_system.h"
#include "engine/render/camera.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/offscreen_gl_context.h"
#include "engine/render/png_image.h"
#include "engine/render/trail_renderer.h"
#include "player/player.h"
#include "player/player_hands_ik.h"
#include "support/gl_world.h"
#include "support/test_world.h"
#include "ui/ui_controller.h"

namespace {

using railshot::Hand;
using railshot::PlayerHandsIK;

constexpr int kWidth = test::kPhoneWidth;
constexpr int kHeight = test::kPhoneHeight;
constexpr const char* kArm[] = {"/Player/Body/Figure/Pelvis/Spine/Chest/RightUpperArm",
                                "/Player/Body/Figure/Pelvis/Spine/Chest/LeftUpperArm"};
constexpr const char* kHand[] = {"RightLowerArm/RightHand", "LeftLowerArm/LeftHand"};

class BodyScreenshot : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    std::string error;
    context_ = engine::OffscreenGlContext::Create(kWidth, kHeight, error);
    if (!context_) GTEST_SKIP() << "no offscreen GL context: " << error;
    world_ = test::MakeGlWorld(renderer_, error);
    ASSERT_NE(world_, nullptr) << error;
    world_->LoadScene("level1");
    world_->RunFrame();
    ASSERT_FALSE(world_->Failed()) << world_->LoadErrors().front().ToString();
    // The menu opens; a second later the start button is pressed, as a player would.
    Run(60);
    railshot::UIController::Instance()->OnStart_BtnClick();
  }
  void Run(int frames) {
    for (int i = 0; i < frames; ++i) world_->RunFrame();
  }
  PlayerHandsIK& Hands() { return *railshot::Player::Instance()->GetComponentInChildren<PlayerHandsIK>(); }
  engine::Vec3 Shoulder(Hand h) { return world_->Find(kArm[static_cast<int>(h)])->transform().Position(); }
  engine::GameObject& HandBone(Hand h) {
    return *world_->Find(std::string(kArm[static_cast<int>(h)]) + "/" + kHand[static_cast<int>(h)]);
  }
  engine::ParticleSystem& HandFlame(Hand h) {
    return *world_->Find(HandBone(h).transform().Path() + "/Flame")->GetComponent<engine::ParticleSystem>();
  }
  /// The frame as drawn, also kept as a picture beside the test's temporary files.
  engine::RgbaImage Picture(const std::string& name) {
    engine::RgbaImage image;
    EXPECT_TRUE(renderer_->ReadPixels(image.pixels, image.width, image.height));
    image.WritePng(::testing::TempDir() + "/" + name);
    return image;
  }
  /// Where a world point is drawn; fails unless it is on the screen, clear of the edges.
  engine::Vec3 OnScreen(engine::Vec3 at) {
    const engine::Vec3 s = engine::Camera::Main(*world_)->WorldToScreenPoint(at);
    EXPECT_GT(s.z, 0);
    EXPECT_TRUE(s.x > 20 && s.x < kWidth - 20 && s.y > 20 && s.y < kHeight - 20) << s.x << ", " << s.y;
    return s;
  }
  /// The pixels within `r` of a screen point for which `pick(red, green, blue)` holds.
  template <class Pick>
  static int Count(const engine::RgbaImage& image, engine::Vec3 at, int r, Pick pick) {
    int n = 0;
    for (int dy = -r; dy <= r; ++dy) {
      for (int dx = -r; dx <= r; ++dx) {
        const int x = static_cast<int>(at.x) + dx;
        const int y = static_cast<int>(at.y) + dy;
        if (x < 0 || y < 0 || x >= image.width || y >= image.height) continue;
        const uint8_t* p = image.At(x, y);
        if (pick(p[0], p[1], p[2])) ++n;
      }
    }
    return n;
  }
  // The flames' orange and yellow: bright red, some green, little blue (the figure is blue, the buildings a
  // dull grey-brown).
  static bool Flame(int r, int g, int b) { return r > 200 && g > 80 && g < 235 && b < 120 && r - b > 110; }
  // The figure's blue.
  static bool Figure(int r, int, int b) { return b > 120 && b > r + 50; }

  std::unique_ptr<engine::OffscreenGlContext> context_;
  engine::GlRenderer* renderer_ = nullptr;
  std::unique_ptr<engine::World> world_;
};

TEST_F(BodyScreenshot, InFlightTheArmsTrailAndTheHandsBurn) {
  Run(140);
  ASSERT_EQ(railshot::Actions::ActionController::Instance()->CurrentAction(), nullptr);
  ASSERT_EQ(Hands().CurrentState(), PlayerHandsIK::State::flying);
  const engine::GameObject& root = railshot::Player::Instance()->gameObject();
  const engine::RgbaImage image = Picture("body_in_flight.png");
  for (Hand h : {Hand::right, Hand::left}) {
    SCOPED_TRACE(h == Hand::left ? "left" : "right");
    const engine::Vec3 hand = HandBone(h).transform().Position();
    // Behind the shoulder along the flight, and out to its own side.
    EXPECT_LT(engine::Dot(hand - Shoulder(h), root.transform().Forward()), -0.2f);
    const float side = engine::Dot(hand - Shoulder(h), root.transform().Right());
    EXPECT_GT(h == Hand::left ? -side : side, 0.05f);
    EXPECT_TRUE(HandFlame(h).IsEmitting());
    EXPECT_GT(HandFlame(h).ParticleCount(), 0);
    const engine::Vec3 at = OnScreen(hand);
    EXPECT_GT(Count(image, at, 30, Flame), 40)
        << "no flame drawn around the hand at " << at.x << ", " << at.y;
  }
  // The trails are drawn behind the feet once the run is under way.
  for (const char* foot : {"/Player/Body/Figure/Pelvis/LeftUpperLeg/LeftLowerLeg/LeftFoot/Trail",
                           "/Player/Body/Figure/Pelvis/RightUpperLeg/RightLowerLeg/RightFoot/Trail"}) {
    const auto* trail = world_->Find(foot)->GetComponent<engine::TrailRenderer>();
    EXPECT_TRUE(trail->emitting) << foot;
    EXPECT_GT(trail->PointCount(), 2) << foot;
  }
}

TEST_F(BodyScreenshot, AtAnEncounterTheArmsPointAtItsTargetWithTheHandFlamesOut) {
  auto& controller = *railshot::Actions::ActionController::Instance();
  for (int i = 0; i < 60 * 20 && !controller.CurrentAction(); ++i) world_->RunFrame();
  const railshot::Actions::Action* action = controller.CurrentAction();
  ASSERT_NE(action, nullptr) << "no encounter started";
  // A second and a half of real time later, in the encounter's slow motion, nobody having tapped.
  Run(90);
  ASSERT_EQ(controller.CurrentAction(), action);
  ASSERT_EQ(Hands().CurrentState(), PlayerHandsIK::State::shooting);
  const engine::Vec3 target = action->CamTarget()->Position();
  const engine::RgbaImage image = Picture("body_aiming.png");
  for (Hand h : {Hand::right, Hand::left}) {
    SCOPED_TRACE(h == Hand::left ? "left" : "right");
    const engine::Vec3 hand = HandBone(h).transform().Position();
    const engine::Vec3 from = Hands().ShoulderPoint(h);
    EXPECT_LT(engine::Angle(hand - from, target - from), 5.0f);
    EXPECT_NEAR(engine::Distance(hand, from), 0.5f, 0.01f);
    EXPECT_FALSE(HandFlame(h).IsEmitting());
    // The figure stands between the camera and the target: its blue is drawn where the arm reaches.
    const engine::Vec3 at = OnScreen(hand);
    EXPECT_GT(Count(image, at, 12, Figure), 60)
        << "no figure drawn around the hand at " << at.x << ", " << at.y;
  }
  OnScreen(target);
}

}  // namespace
