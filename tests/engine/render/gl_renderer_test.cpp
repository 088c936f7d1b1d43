// The GL renderer on a hidden offscreen context (SDL_VIDEODRIVER=offscreen; skipped where none starts):
// level 1's menu, the overlay over a fixture scene, culling, light, fog, blending, trails and draw-call
// counts. Golden images (135x240) live in tests/golden/render/; after a deliberate change of the look or of
// level 1, refresh them with RAILSHOT_UPDATE_GOLDEN=1 ./build/tests/railshot_tests
// --gtest_filter='GlRendering*'.
#include "engine/render/gl_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/offscreen_gl_context.h"
#include "engine/render/png_image.h"
#include "engine/render/render_settings.h"
#include "engine/render/trail_renderer.h"
#include "engine/world/create_world.h"
#include "support/gl_world.h"
#include "support/test_world.h"

namespace {

using engine::Color;
using engine::GlRenderer;
using engine::RgbaImage;
using engine::Vec3;

constexpr int kWidth = test::kPhoneWidth;
constexpr int kHeight = test::kPhoneHeight;

struct Rgb {
  int r, g, b;
};

class GlRendering : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { context_ = engine::OffscreenGlContext::Create(kWidth, kHeight, error_); }
  static void TearDownTestSuite() { context_.reset(); }

  void SetUp() override {
    if (!context_) GTEST_SKIP() << "no offscreen GL context: " << error_;
    std::string error;
    world_ = test::MakeGlWorld(renderer_, error);
    ASSERT_NE(world_, nullptr) << error;
  }

  void Load(const std::string& scene) {
    world_->LoadScene(scene);
    world_->RunFrame();
    ASSERT_FALSE(world_->Failed()) << world_->LoadErrors().front().ToString();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) world_->RunFrame();
  }
  RgbaImage Capture() {
    RgbaImage image;
    EXPECT_TRUE(renderer_->ReadPixels(image.pixels, image.width, image.height));
    return image;
  }
  static Rgb Pixel(const RgbaImage& image, int x, int y) {
    const uint8_t* p = image.At(x, y);
    return {p[0], p[1], p[2]};
  }
  template <class Pred>
  static int Count(const RgbaImage& image, int x0, int y0, int x1, int y1, Pred pred) {
    int n = 0;
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) n += pred(Pixel(image, x, y));
    }
    return n;
  }

  // Camera at the origin looking along +z, as a phone held upright sees it.
  engine::Camera& AddCamera(Vec3 at = {0, 0, 0}) {
    engine::GameObject& o = world_->CreateObject("Camera");
    o.transform().SetPosition(at);
    return o.AddComponent<engine::Camera>();
  }
  engine::MeshRenderer& AddMesh(engine::MeshShape shape, Vec3 at, Color color, Vec3 scale = {1, 1, 1}) {
    engine::GameObject& o = world_->CreateObject("Mesh");
    o.transform().SetPosition(at);
    o.transform().SetLocalScale(scale);
    auto& r = o.AddComponent<engine::MeshRenderer>();
    r.mesh = shape;
    auto m = std::make_shared<engine::Material>();
    m->SetColor("_Color", color);
    m->SetColor("_SpecColor", {0, 0, 0, 1});
    r.material = {"", m};
    return r;
  }
  engine::RenderSettings& AddSettings() {
    return world_->CreateObject("Air").AddComponent<engine::RenderSettings>();
  }

  // Compares a quarter-size copy with the golden image, or writes it when RAILSHOT_UPDATE_GOLDEN=1.
  void CheckGolden(const RgbaImage& full, const std::string& name) {
    const RgbaImage small = full.Downscaled(4);
    const std::string dir = std::string(RAILSHOT_FIXTURES_DIR) + "/../golden/render";
    const std::string path = dir + "/" + name + ".png";
    if (const char* update = std::getenv("RAILSHOT_UPDATE_GOLDEN"); update && std::string(update) == "1") {
      std::filesystem::create_directories(dir);
      ASSERT_TRUE(small.WritePng(path)) << path;
      return;
    }
    RgbaImage golden;
    ASSERT_TRUE(golden.ReadPng(path))
        << "no golden image " << path << "; make it with RAILSHOT_UPDATE_GOLDEN=1";
    const engine::ImageDifference d = engine::Compare(small, golden, 24);
    const std::string actual = ::testing::TempDir() + name + ".actual.png";
    EXPECT_LT(d.overShare, 0.01) << "see " << actual << (small.WritePng(actual) ? "" : " (not written)");
    EXPECT_LT(d.meanDelta, 2.0) << "max channel difference " << d.maxDelta;
  }

  static std::unique_ptr<engine::OffscreenGlContext> context_;
  static std::string error_;
  GlRenderer* renderer_ = nullptr;
  std::unique_ptr<engine::World> world_;
};

std::unique_ptr<engine::OffscreenGlContext> GlRendering::context_;
std::string GlRendering::error_;

bool Near(Rgb p, Rgb q, int tolerance) {
  return std::abs(p.r - q.r) <= tolerance && std::abs(p.g - q.g) <= tolerance &&
         std::abs(p.b - q.b) <= tolerance;
}

TEST_F(GlRendering, LevelOneMenuShowsSkyLabelAndStartButton) {
  Load("level1");
  Frames(30);  // the menu opens over 0.3 s of real time
  const RgbaImage image = Capture();
  ASSERT_EQ(image.width, kWidth);
  ASSERT_EQ(image.height, kHeight);

  // Behind the menu: the sky alone while the level has no camera, the rooftops at dusk once it has. Either
  // way the background is not one flat colour down the screen's edge.
  int darkest = 255 * 3, brightest = 0;
  for (int y = 10; y < kHeight; y += 50) {
    const Rgb p = Pixel(image, 20, y);
    darkest = std::min(darkest, p.r + p.g + p.b);
    brightest = std::max(brightest, p.r + p.g + p.b);
  }
  EXPECT_GT(brightest - darkest, 90) << "the background is not uniform";

  // The start button: orange (1, 0.55, 0.1), 360x120 centred at (270, 240), with a white label.
  const Rgb orange{255, 140, 26};
  EXPECT_TRUE(Near(Pixel(image, 270, 240), orange, 6) || Near(Pixel(image, 270, 240), {255, 255, 255}, 40))
      << "the button centre is the button or its label";
  for (const auto& [x, y] : {std::pair{110, 240}, {430, 240}, {270, 192}, {270, 290}}) {
    EXPECT_TRUE(Near(Pixel(image, x, y), orange, 6)) << x << ", " << y;
  }
  EXPECT_FALSE(Near(Pixel(image, 80, 240), orange, 40)) << "outside the button";
  // Rounded corners: the very corner of the box is not filled.
  EXPECT_FALSE(Near(Pixel(image, 91, 181), orange, 40));
  const int startLabel =
      Count(image, 90, 180, 450, 300, [](Rgb p) { return p.r > 240 && p.g > 240 && p.b > 240; });
  EXPECT_GT(startLabel, 300) << "START in white on the button";

  // "LEVEL 1" in white around (270, 420), and nothing white beside it.
  const int label =
      Count(image, 150, 395, 390, 445, [](Rgb p) { return p.r > 230 && p.g > 230 && p.b > 230; });
  EXPECT_GT(label, 400);
  const int beside =
      Count(image, 0, 395, 100, 445, [](Rgb p) { return p.r > 230 && p.g > 230 && p.b > 230; });
  EXPECT_EQ(beside, 0);

  CheckGolden(image, "menu_level1");
}

TEST_F(GlRendering, OverlayDrawsThePathsOnTopWhenEnabled) {
  const std::string scene = test::Fixture("render/overlay.json");
  Load(scene);
  auto red = [](Rgb p) { return p.r > 200 && p.g < 60 && p.b < 60; };
  auto green = [](Rgb p) { return p.g > 200 && p.r < 60 && p.b < 60; };
  auto yellow = [](Rgb p) { return p.r > 200 && p.g > 200 && p.b < 60; };
  auto any = [&](Rgb p) { return red(p) || green(p) || yellow(p); };

  Frames(1);
  const RgbaImage plain = Capture();
  EXPECT_EQ(Count(plain, 0, 0, kWidth, kHeight, any), 0) << "no overlay unless asked for";

  renderer_->SetOverlayEnabled(true);
  Frames(1);
  const RgbaImage overlay = Capture();
  // The three overlap along the curve and are drawn in that order, so the red shows least.
  EXPECT_GT(Count(overlay, 0, 0, kWidth, kHeight, red), 30) << "the path in red";
  EXPECT_GT(Count(overlay, 0, 0, kWidth, kHeight, green), 300) << "the smoothed path in green";
  EXPECT_GT(Count(overlay, 0, 0, kWidth, kHeight, yellow), 300) << "the handles in yellow";
  // The path starts at (0, 14, 0), near the bottom of a camera that looks down with +z up, and runs up.
  engine::Camera* camera = engine::Camera::Main(*world_);
  ASSERT_NE(camera, nullptr);
  const Vec3 start = camera->WorldToScreenPoint({0, 14, 0});
  EXPECT_LT(start.y, kHeight / 4);
  EXPECT_GT(Count(overlay, int(start.x) - 4, int(start.y), int(start.x) + 4, int(start.y) + 60, any), 40);
  // Only the first point's back handle reaches behind it, 3 units (under 40 pixels from up here).
  EXPECT_EQ(Count(overlay, int(start.x) - 4, int(start.y) - 80, int(start.x) + 4, int(start.y) - 50, any), 0)
      << "nothing before the start";
  CheckGolden(overlay, "overlay_fixture");
}

TEST_F(GlRendering, FacesTowardTheCameraAreDrawnAndFacesAwayAreCulled) {
  AddCamera();
  AddSettings().fog = false;
  // Quads face -z, towards the camera; the second is turned around.
  engine::MeshRenderer& front = AddMesh(engine::MeshShape::quad, {-1, 0, 5}, {1, 1, 1, 1});
  front.SetColor("_Emission", {1, 0, 0, 1});
  engine::MeshRenderer& back = AddMesh(engine::MeshShape::quad, {1, 0, 5}, {1, 1, 1, 1});
  back.SetColor("_Emission", {0, 1, 0, 1});
  back.transform().SetRotation(engine::Euler(0, 180, 0));
  Frames(1);
  const RgbaImage image = Capture();
  engine::Camera* camera = engine::Camera::Main(*world_);
  const Vec3 a = camera->WorldToScreenPoint({-1, 0, 5}), b = camera->WorldToScreenPoint({1, 0, 5});
  const Rgb seenFront = Pixel(image, int(a.x), int(a.y)), seenBack = Pixel(image, int(b.x), int(b.y));
  EXPECT_GT(seenFront.r, 250) << "the quad facing the camera is drawn";
  EXPECT_LT(seenBack.g, 200) << "the quad turned away is culled";
}

TEST_F(GlRendering, SunLightsFacesThatFaceItAndFogHidesTheFar) {
  AddCamera();
  engine::RenderSettings& air = AddSettings();
  air.ambientColor = {0.2f, 0.2f, 0.2f, 1};
  air.fogStart = 30;
  air.fogEnd = 60;
  air.fogColor = {0, 0, 1, 1};
  engine::GameObject& sun = world_->CreateObject("Sun");
  sun.transform().SetForward({0, 0, -1});  // shining towards the camera, onto the quads' backs
  sun.AddComponent<engine::Light>();
  // Lit from behind, the face we see gets ambient only; a far wall beyond the fog's end is fog alone.
  AddMesh(engine::MeshShape::quad, {-1, 0, 5}, {1, 1, 1, 1});
  AddMesh(engine::MeshShape::box, {0, -1.5f, 100}, {1, 1, 1, 1}, {20, 20, 1});
  Frames(1);
  RgbaImage image = Capture();
  engine::Camera* camera = engine::Camera::Main(*world_);
  const Vec3 q = camera->WorldToScreenPoint({-1, 0, 5});
  const Rgb ambientOnly = Pixel(image, int(q.x), int(q.y));
  EXPECT_NEAR(ambientOnly.r, 51, 3) << "ambient 0.2 on white";
  const Vec3 far = camera->WorldToScreenPoint({3, -1.5f, 99.5f});
  EXPECT_TRUE(Near(Pixel(image, int(far.x), int(far.y)), {0, 0, 255}, 3)) << "beyond the fog's end only fog";

  sun.transform().SetForward({0, 0, 1});  // now onto the faces we see
  Frames(1);
  image = Capture();
  const Rgb lit = Pixel(image, int(q.x), int(q.y));
  EXPECT_GT(lit.r, 200) << "ambient plus the full sun";
}

TEST_F(GlRendering, GlassBlendsOverWhatIsBehindIt) {
  AddCamera();
  AddSettings().fog = false;
  engine::MeshRenderer& wall = AddMesh(engine::MeshShape::quad, {0, 0, 8}, {0, 0, 0, 1}, {10, 10, 1});
  wall.SetColor("_Emission", {1, 0, 0, 1});
  engine::MeshRenderer& glass = AddMesh(engine::MeshShape::quad, {0, 0, 4}, {0, 0, 0, 0.5f}, {2, 2, 1});
  glass.SetColor("_Emission", {0, 0, 1, 1});
  Frames(1);
  const RgbaImage image = Capture();
  const Rgb middle = Pixel(image, kWidth / 2, kHeight / 2);
  EXPECT_NEAR(middle.r, 128, 4);
  EXPECT_NEAR(middle.b, 128, 4);
}

TEST_F(GlRendering, SharedMaterialsCostOneDrawCall) {
  AddCamera({0, 0, -30});
  auto shared = std::make_shared<engine::Material>();
  for (int i = 0; i < 40; ++i) {
    engine::MeshRenderer& r =
        AddMesh(engine::MeshShape::box, {float(i % 8) - 4, float(i / 8) - 2, 0}, {1, 1, 1, 1});
    r.material = {"", shared};
    r.SetColor("_Color", {float(i) / 40, 0.5f, 0.5f, 1});  // overrides do not split the batch
  }
  Frames(1);
  EXPECT_EQ(renderer_->Batches(), 1u);
  EXPECT_EQ(renderer_->DrawCalls(), 2) << "the sky and one instanced batch";

  AddMesh(engine::MeshShape::sphere, {0, 3, 0}, {1, 1, 1, 1});
  AddMesh(engine::MeshShape::sphere, {1, 3, 0}, {1, 1, 1, 1});  // its own inline material: another batch
  Frames(1);
  EXPECT_EQ(renderer_->Batches(), 3u);
  EXPECT_EQ(renderer_->DrawCalls(), 4);
}

TEST_F(GlRendering, NoCameraDrawsTheSkyAlone) {
  engine::RenderSettings& air = AddSettings();
  air.skyTopColor = {0, 0, 1, 1};
  air.skyHorizonColor = {1, 0, 0, 1};
  AddMesh(engine::MeshShape::box, {0, 0, 5}, {0, 1, 0, 1});
  std::vector<uint8_t> none;
  int w = 0, h = 0;
  EXPECT_FALSE(renderer_->ReadPixels(none, w, h)) << "nothing drawn yet";
  Frames(1);
  const RgbaImage image = Capture();
  EXPECT_TRUE(Near(Pixel(image, 10, 0), {255, 0, 0}, 3)) << "the horizon at the bottom";
  EXPECT_TRUE(Near(Pixel(image, 10, kHeight - 1), {0, 0, 255}, 8)) << "the top colour at the top";
  EXPECT_EQ(Count(image, 0, 0, kWidth, kHeight, [](Rgb p) { return p.g > 100; }), 0)
      << "no scene without a camera";
  EXPECT_EQ(renderer_->DrawCalls(), 1);
}

TEST_F(GlRendering, ABulletsTrailIsABrightStreakThatFadesBehindIt) {
  Load(test::Fixture("render/trails.json"));
  engine::Transform& bullet = world_->Find("/Bullet")->transform();
  // Two units along x in 20 frames; the trail keeps the last 18 frames' points.
  for (int i = 0; i < 20; ++i) {
    bullet.SetPosition(bullet.Position() + Vec3(0.1f, 0, 0));
    Frames(1);
  }
  const RgbaImage image = Capture();
  engine::Camera* camera = engine::Camera::Main(*world_);
  ASSERT_NE(camera, nullptr);
  auto at = [&](float x) {
    const Vec3 p = camera->WorldToScreenPoint({x, 0, 10});
    return Pixel(image, int(p.x), int(p.y));
  };
  auto brightness = [](Rgb p) { return p.r + p.g + p.b; };
  const Rgb head = at(-1.05f);
  EXPECT_GT(head.r, 230) << "white-yellow at the bullet";
  EXPECT_GT(head.g, 220);
  EXPECT_LT(head.b, head.g) << "a yellow tint";
  const Rgb middle = at(-1.9f);
  EXPECT_LT(brightness(middle), brightness(head)) << "fading with age";
  EXPECT_GT(brightness(middle), brightness(at(-2.95f)) + 60) << "still bright halfway";
  EXPECT_TRUE(Near(at(-2.95f), {13, 13, 26}, 4)) << "where the bullet started, the trail has run out";
  // Nothing above or below the streak: it is 0.3 units wide at most.
  const Vec3 p = camera->WorldToScreenPoint({-1.3f, 0.3f, 10});
  EXPECT_TRUE(Near(Pixel(image, int(p.x), int(p.y)), {13, 13, 26}, 4));
  CheckGolden(image, "trail_fixture");
}

TEST_F(GlRendering, ThirtyTrailsCostOneDrawCall) {
  Load(test::Fixture("render/trails.json"));
  std::vector<engine::Transform*> streaks;
  for (engine::Transform* t : world_->Find("/Volley")->transform().Children()) streaks.push_back(t);
  ASSERT_EQ(streaks.size(), 30u);
  for (int i = 0; i < 10; ++i) {
    for (engine::Transform* t : streaks) t->SetPosition(t->Position() + Vec3(0, 0.1f, 0));
    Frames(1);
  }
  EXPECT_EQ(renderer_->Batches(), 1u);
  EXPECT_EQ(renderer_->DrawCalls(), 2) << "the sky and every ribbon at once";
  const RgbaImage image = Capture();
  engine::Camera* camera = engine::Camera::Main(*world_);
  int lit = 0;
  for (const engine::Transform* t : streaks) {
    const Vec3 p = camera->WorldToScreenPoint(t->Position() - Vec3(0, 0.3f, 0));
    lit += Pixel(image, int(p.x), int(p.y)).r > 150;
  }
  EXPECT_EQ(lit, 30) << "each streak shows below its object";
}

}  // namespace
