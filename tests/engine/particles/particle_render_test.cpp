// Particles through the GL renderer on a hidden offscreen context (SDL_VIDEODRIVER=offscreen; skipped where
// none starts): the shipped explosion a few frames in, bright fire at its heart over the dark sky, in one
// instanced draw. Its golden image (135x240) is tests/golden/render/explosion_particles.png; refresh it after
// a deliberate change of the effect with RAILSHOT_UPDATE_GOLDEN=1 ./build/tests/railshot_tests
// --gtest_filter='ParticleRendering*'.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/core/world.h"
#include "engine/particles/particle_system.h"
#include "engine/render/camera.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/offscreen_gl_context.h"
#include "engine/render/png_image.h"
#include "engine/world/create_world.h"
#include "support/gl_world.h"
#include "support/test_world.h"

namespace {

constexpr int kWidth = test::kPhoneWidth;
constexpr int kHeight = test::kPhoneHeight;

// The GL context is made once for the whole suite and shared through statics, while each test
// builds its own world. That world goes with the fixture after its test, so it is gone before
// TearDownTestSuite drops the context.
class ParticleRendering : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { context_ = engine::OffscreenGlContext::Create(kWidth, kHeight, error_); }
  static void TearDownTestSuite() { context_.reset(); }

  // A skip or a fatal assertion here also keeps the test body from running, so the body can use
  // world_ without a null check.
  void SetUp() override {
    if (!context_) GTEST_SKIP() << "no offscreen GL context: " << error_;
    std::string error;
    world_ = test::MakeGlWorld(renderer_, error);
    ASSERT_NE(world_, nullptr) << error;
  }

  static std::unique_ptr<engine::OffscreenGlContext> context_;
  static std::string error_;
  engine::GlRenderer* renderer_ = nullptr;
  std::unique_ptr<engine::World> world_;
};

std::unique_ptr<engine::OffscreenGlContext> ParticleRendering::context_;
std::string ParticleRendering::error_;

TEST_F(ParticleRendering, AnExplosionIsABrightFireballOverTheSkyInOneDraw) {
  world_->LoadScene(test::Fixture("particles/explosion_view.json"));
  for (int i = 0; i < 6; ++i) world_->RunFrame();
  // The message is evaluated only when the assertion fails, so front() is not called on the error
  // list of a world that loaded.
  ASSERT_FALSE(world_->Failed()) << world_->LoadErrors().front().ToString();
  engine::GameObject* explosion = world_->Find("/Explosion");
  ASSERT_NE(explosion, nullptr);
  std::vector<engine::ParticleSystem*> systems;
  explosion->GetComponentsInChildren(systems);
  int live = 0;
  for (const engine::ParticleSystem* s : systems) live += s->ParticleCount();
  // Without a good number of live particles the draw count below would prove little about
  // instancing.
  ASSERT_GT(live, 100);
  EXPECT_EQ(renderer_->DrawCalls(), 2) << "the sky and every particle of the fire, embers and smoke";

  engine::RgbaImage image;
  ASSERT_TRUE(renderer_->ReadPixels(image.pixels, image.width, image.height));
  engine::Camera* camera = engine::Camera::Main(*world_);
  ASSERT_NE(camera, nullptr);
  const engine::Vec3 centre = camera->WorldToScreenPoint({0, 0, 10});
  // Fire: red high, green well up, blue low; counted in a box around the centre of the blast.
  int fire = 0, box = 0;
  // The box is 120 by 120 pixels, 14400 in all, so more than 3600 must pass as fire. It has to lie
  // wholly inside the image, since the loop does not clip it.
  for (int y = int(centre.y) - 60; y < int(centre.y) + 60; ++y) {
    for (int x = int(centre.x) - 60; x < int(centre.x) + 60; ++x) {
      const uint8_t* p = image.At(x, y);
      // A pixel of (255, 160, 40) counts as fire; white (255, 255, 255) does not, because its blue
      // is not below its green.
      fire += p[0] > 200 && p[1] > 90 && p[2] < p[1];
      ++box;
    }
  }
  EXPECT_GT(fire, box / 4) << "the heart of the blast is orange and yellow";
  const uint8_t* corner = image.At(5, 5);
  // The bytes are promoted to int before they are added, so a bright corner cannot wrap round to a
  // small sum.
  EXPECT_LT(corner[0] + corner[1] + corner[2], 80) << "the sky far from it is untouched";

  const engine::RgbaImage small = image.Downscaled(4);
  const std::string dir = std::string(RAILSHOT_FIXTURES_DIR) + "/../golden/render";
  const std::string path = dir + "/explosion_particles.png";
  // Only the exact value "1" rewrites the golden image; unset or anything else compares. The
  // return skips the comparison, but the checks above have already run.
  if (const char* update = std::getenv("RAILSHOT_UPDATE_GOLDEN"); update && std::string(update) == "1") {
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(small.WritePng(path)) << path;
    return;
  }
  engine::RgbaImage golden;
  ASSERT_TRUE(golden.ReadPng(path)) << "no golden image " << path
                                    << "; make it with RAILSHOT_UPDATE_GOLDEN=1";
  const engine::ImageDifference d = engine::Compare(small, golden, 24);
  const std::string actual = ::testing::TempDir() + "explosion_particles.actual.png";
  // The actual image is written inside the failure message, so only when this check fails; a
  // failure of the mean alone writes none.
  EXPECT_LT(d.overShare, 0.01) << "see " << actual << (small.WritePng(actual) ? "" : " (not written)");
  EXPECT_LT(d.meanDelta, 2.0) << "max channel difference " << d.maxDelta;
}

}  // namespace
