// A dead enemy seen in the window build: its ragdoll lies on the roof it stood on, in its dead colour, where
// the camera sees it. Drawn on a hidden offscreen context (SDL_VIDEODRIVER=offscreen); skipped where none
// starts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "camera/player_cam.h"
#include "encounters/action.h"
#include "encounters/action_controller.h"
#include "encounters/enemy.h"
#include "encounters/ragdoll.h"
#include "engine/core/world.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/camera.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/light.h"
#include "engine/render/offscreen_gl_context.h"
#include "engine/render/png_image.h"
#include "engine/world/create_world.h"
#include "support/gl_world.h"
#include "support/test_world.h"

namespace {

constexpr int kWidth = test::kPhoneWidth;
constexpr int kHeight = test::kPhoneHeight;

TEST(RagdollScreenshot, AKilledEnemyLiesOnItsRoofInItsDeadColour) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  std::string error;
  const auto context = engine::OffscreenGlContext::Create(kWidth, kHeight, error);
  if (!context) GTEST_SKIP() << "no offscreen GL context: " << error;
  engine::GlRenderer* renderer = nullptr;
  const std::unique_ptr<engine::World> world = test::MakeGlWorld(renderer, error);
  ASSERT_NE(world, nullptr) << error;
  world->LoadScene(test::Fixture("encounters/enemies.json"));
  world->RunFrame();
  ASSERT_FALSE(world->Failed()) << world->LoadErrors().front().ToString();
  // The level's sun over the roof, and nothing of the menu in front of it.
  engine::GameObject& sun = world->CreateObject("Sun");
  sun.transform().SetRotation(engine::Euler(35, -40, 0));
  sun.AddComponent<engine::Light>();
  world->Find("/UI")->SetActive(false);
  // The camera looks down onto the roof from above the character's run, where the look-at views are.
  railshot::PlayerCam::Instance()->SetEnabled(false);
  engine::Transform& eye = engine::Camera::Main(*world)->transform();
  eye.SetPosition({3, 8, 8});
  eye.SetRotation(engine::LookRotation(engine::Vec3(3, 3, 15) - eye.Position()));

  // Shot from the front in the encounter's slow motion, as in the levels: the body falls back onto the
  // roof, which is 6 units deep.
  railshot::Actions::ActionController::Instance()->StartAction(
      world->Find("/Path/P1")->GetComponent<railshot::Actions::Action>());
  for (int i = 0; i < 60; ++i) world->RunFrame();
  ASSERT_FLOAT_EQ(world->time().Scale(), 0.2f);
  railshot::Enemy& enemy = *world->Find("/Enemy1")->GetComponent<railshot::Enemy>();
  enemy.Hit(100, {0, 0, 1});
  for (int i = 0; i < 600; ++i) world->RunFrame();

  railshot::Ragdoll& ragdoll = *enemy.GetComponentInChildren<railshot::Ragdoll>();
  const engine::Transform& pelvis = *ragdoll.GetBone(0);
  for (const auto& body : ragdoll.Bodies()) {
    SCOPED_TRACE(body->gameObject().Name());
    EXPECT_FALSE(body->IsKinematic());
    EXPECT_GT(body->transform().Position().y, 3.0f);                 // above the roof's top
    EXPECT_LT(body->transform().Position().y, 3.8f);                 // lying, not standing
    EXPECT_LT(std::abs(body->transform().Position().z - 15), 3.0f);  // still over the roof
  }

  engine::RgbaImage image;
  ASSERT_TRUE(renderer->ReadPixels(image.pixels, image.width, image.height));
  image.WritePng(::testing::TempDir() + "/ragdoll_on_roof.png");
  const engine::Camera* camera = engine::Camera::Main(*world);
  ASSERT_NE(camera, nullptr);
  const engine::Vec3 screen = camera->WorldToScreenPoint(pelvis.Position());
  ASSERT_GT(screen.z, 0);
  ASSERT_TRUE(screen.x > 10 && screen.x < kWidth - 10 && screen.y > 10 && screen.y < kHeight - 10);
  // The dead colour is a dark, dull red (the roof around it is grey, the living enemies a brighter red).
  int dead = 0;
  for (int dy = -8; dy <= 8; ++dy) {
    for (int dx = -8; dx <= 8; ++dx) {
      const uint8_t* p = image.At(static_cast<int>(screen.x) + dx, static_cast<int>(screen.y) + dy);
      if (p[0] > 25 && p[0] < 110 && p[0] * 10 > p[1] * 13 && p[0] * 10 > p[2] * 13) ++dead;
    }
  }
  EXPECT_GT(dead, 20) << "no dead enemy's colour around the pelvis at " << screen.x << ", " << screen.y;
}

}  // namespace
