// A shattered pane seen in the window build: its shards, knocked along the shot and falling, still in the air
// and drawn in the glass colour over a dark wall. Drawn on a hidden offscreen context
// (SDL_VIDEODRIVER=offscreen); skipped where none starts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "destruction/glass.h"
#include "destruction/glass_shard.h"
#include "engine/core/world.h"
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

TEST(GlassScreenshot, AShatteredPaneShowsItsShardsInTheAir) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  std::string error;
  const auto context = engine::OffscreenGlContext::Create(kWidth, kHeight, error);
  if (!context) GTEST_SKIP() << "no offscreen GL context: " << error;
  engine::GlRenderer* renderer = nullptr;
  const std::unique_ptr<engine::World> world = test::MakeGlWorld(renderer, error);
  ASSERT_NE(world, nullptr) << error;
  world->LoadScene(test::Fixture("destruction/shatter.json"));
  world->RunFrame();
  ASSERT_FALSE(world->Failed()) << world->LoadErrors().front().ToString();
  engine::GameObject& sun = world->CreateObject("Sun");
  sun.transform().SetRotation(engine::Euler(35, -40, 0));
  sun.AddComponent<engine::Light>();

  world->Find("/Pane")->GetComponent<railshot::Glass>()->Destroy({0, 0, 1});
  world->RunFrame();
  // A shot's worth of hits on every other shard: those fly off along it, the rest only fall.
  std::vector<railshot::GlassShard*> shards;
  world->Find("/Pane/Broken")->GetComponentsInChildren(shards);
  ASSERT_EQ(shards.size(), 16u);
  std::vector<engine::Vec3> start;
  for (std::size_t i = 0; i < shards.size(); ++i) {
    start.push_back(shards[i]->transform().Position());
    if (i % 2 == 0) shards[i]->Destroy(engine::Normalize(engine::Vec3{0.2f, 0, 1}));
  }
  for (int i = 0; i < 8; ++i) world->RunFrame();

  engine::RgbaImage image;
  ASSERT_TRUE(renderer->ReadPixels(image.pixels, image.width, image.height));
  image.WritePng(::testing::TempDir() + "/shattered_pane.png");
  const engine::Camera* camera = engine::Camera::Main(*world);
  ASSERT_NE(camera, nullptr);
  EXPECT_FALSE(world->Find("/Pane/Whole")->ActiveSelf());
  const uint8_t* wall = image.At(30, kHeight - 60);  // bare wall, below the falling shards
  ASSERT_LT(wall[2], 80);
  int seen = 0;
  for (std::size_t i = 0; i < shards.size(); ++i) {
    SCOPED_TRACE(i);
    const engine::Vec3 p = shards[i]->transform().Position();
    EXPECT_LT(p.y, start[i].y) << "falling";
    if (i % 2 == 0) {
      EXPECT_GT(p.z, start[i].z + 0.5f) << "knocked along the shot";
    }
    const engine::Vec3 s = camera->WorldToScreenPoint(p);
    if (s.z <= 0 || s.x < 2 || s.x > kWidth - 3 || s.y < 2 || s.y > kHeight - 3) continue;
    // Pale cyan over the dark wall: bluer than red, and far brighter than the bare wall.
    const uint8_t* px = image.At(static_cast<int>(s.x), static_cast<int>(s.y));
    if (px[2] > px[0] + 5 && px[1] > px[0] + 5 && px[2] > wall[2] + 40) ++seen;
  }
  EXPECT_GE(seen, 12) << "shards drawn in the glass colour; see shattered_pane.png";
}

}  // namespace
