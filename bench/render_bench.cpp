// One frame of drawing 500 mesh objects in a few materials and shapes under level 1's menu, on a hidden
// offscreen GL context; the batching alone, without GL; and the renderer's whole share of a frame without
// GL (surroundings, main camera, batches, the heads-up display and its text) with 10,000 idle objects
// beside the 500 drawn ones. Reports CPU time, draw calls, batches and allocations.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "alloc_counter.h"
#include "app/sim_runner.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/draw_list.h"
#include "engine/render/font.h"
#include "engine/render/frame_builder.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/offscreen_gl_context.h"
#include "engine/world/create_world.h"

namespace {

class PhoneWindow final : public engine::Window {
 public:
  engine::Vec2 Size() const override { return {540, 960}; }
  void Poll(engine::Input&) override {}
  bool CloseRequested() const override { return false; }
};

// 500 props in four materials and three shapes (every tenth with an override), with a camera and a sun
// unless the scene has its own.
void AddProps(engine::World& world, bool withCameraAndSun = true) {
  if (withCameraAndSun) {
    engine::GameObject& cam = world.CreateObject("Camera");
    cam.transform().SetPosition({0, 12, -30});
    cam.transform().LookAt({0, 0, 20});
    cam.AddComponent<engine::Camera>();
    world.CreateObject("Sun").AddComponent<engine::Light>().transform().SetEulerAngles({50, -30, 0});
  }
  std::shared_ptr<const engine::Material> materials[4];
  for (int m = 0; m < 4; ++m) {
    auto material = std::make_shared<engine::Material>();
    material->SetColor("_Color", {0.3f + 0.15f * float(m), 0.4f, 0.5f, 1});
    materials[m] = material;
  }
  const engine::MeshShape shapes[] = {engine::MeshShape::box, engine::MeshShape::sphere,
                                      engine::MeshShape::capsule};
  for (int i = 0; i < 500; ++i) {
    engine::GameObject& o = world.CreateObject("Prop");
    o.transform().SetPosition(
        {float(i % 25) * 2 - 25, float((i / 25) % 4), float(i / 100) * 8 + float(i % 7)});
    auto& r = o.AddComponent<engine::MeshRenderer>();
    r.mesh = shapes[i % 3];
    r.material = {"", materials[i % 4]};
    if (i % 10 == 0) r.SetColor("_Color", {1, 0.5f, 0.1f, 1});
  }
}

// An object that takes part in nothing the renderer cares about (a trigger, a marker, a waypoint).
class Idle : public engine::Component {};

// `count` idle objects as trees of ten: a root and nine children, each with one component.
void AddIdle(engine::World& world, int count) {
  for (int i = 0; i < count; i += 10) {
    engine::GameObject& root = world.CreateObject("Idle");
    root.AddComponent<Idle>();
    for (int k = 1; k < 10 && i + k < count; ++k) {
      world.CreateObject("Part", &root.transform()).AddComponent<Idle>();
    }
  }
}

// Everything the renderer works out for one frame before it talks to GL, through the frame builder the GL
// renderer uses: the surroundings, the main camera, the scene's batches, and the user interface as 2D
// geometry with its labels.
struct FrameWork {
  engine::FrameBuilder builder{*engine::Font::Default()};

  void Run(engine::World& world) { builder.Build(world, world.window().Size(), false); }
  const engine::DrawList& List() const { return builder.Scene(); }
  const engine::Painter2D& Painter() const { return builder.Painter(); }
  std::size_t UiItems() const { return builder.UiItems().size(); }
};

// The renderer's own share of a frame without GL, for 500 drawn objects and state.range(0) idle ones.
void RendererFrameWork(benchmark::State& state) {
  static const bool registered = (railshot::RegisterAll(), true);  // the scene names engine components
  (void)registered;
  engine::WorldConfig config;
  config.assetsDir = RAILSHOT_ASSETS_DIR;
  const std::unique_ptr<engine::World> owned = engine::CreateWorld(std::move(config));
  engine::World& world = *owned;
  world.LoadScene(std::string(RAILSHOT_BENCH_FIXTURES_DIR) + "/render_frame.json");
  world.RunFrame();
  if (world.Failed()) {
    state.SkipWithError(world.LoadErrors().front().ToString().c_str());
    return;
  }
  AddProps(world, false);
  AddIdle(world, static_cast<int>(state.range(0)));
  for (int i = 0; i < 3; ++i) world.RunFrame();
  FrameWork work;
  for (int i = 0; i < 3; ++i) work.Run(world);  // the buffers reach their size
  const uint64_t allocsBefore = bench::Allocations();
  int64_t frames = 0;
  for (auto _ : state) {
    work.Run(world);
    benchmark::DoNotOptimize(work.Painter().Vertices().data());
    ++frames;
  }
  state.counters["drawn"] = 500;
  state.counters["idle"] = static_cast<double>(state.range(0));
  state.counters["instances"] = static_cast<double>(work.List().Instances().size());
  state.counters["uiItems"] = static_cast<double>(work.UiItems());
  state.counters["allocs/frame"] =
      benchmark::Counter(static_cast<double>(bench::Allocations() - allocsBefore) /
                         static_cast<double>(std::max<int64_t>(frames, 1)));
}

// The engine's own share without GL: walking the renderers and arranging the batches.
void CollectBatches(benchmark::State& state) {
  engine::WorldConfig config;
  config.assetsDir = RAILSHOT_ASSETS_DIR;
  const std::unique_ptr<engine::World> owned = engine::CreateWorld(std::move(config));
  engine::World& world = *owned;
  AddProps(world);
  world.RunFrame();
  engine::DrawList list;
  list.Collect(world, {0, 12, -30}, {0, 0, 1});
  const uint64_t allocsBefore = bench::Allocations();
  int64_t frames = 0;
  for (auto _ : state) {
    list.Collect(world, {0, 12, -30}, {0, 0, 1});
    benchmark::DoNotOptimize(list.Instances().data());
    ++frames;
  }
  state.counters["batches"] = static_cast<double>(list.Batches().size());
  state.counters["allocs/frame"] =
      benchmark::Counter(static_cast<double>(bench::Allocations() - allocsBefore) /
                         static_cast<double>(std::max<int64_t>(frames, 1)));
}

void DrawFrame(benchmark::State& state) {
  std::string error;
  auto context = engine::OffscreenGlContext::Create(540, 960, error);
  if (!context) {
    state.SkipWithError(("no offscreen GL context: " + error).c_str());
    return;
  }
  engine::WorldConfig config;
  config.assetsDir = RAILSHOT_ASSETS_DIR;
  config.clock = std::make_unique<engine::FixedClock>(1.0 / 60.0);
  config.services.window = std::make_unique<PhoneWindow>();
  auto owned = std::make_unique<engine::GlRenderer>();
  engine::GlRenderer* renderer = owned.get();
  if (!renderer->Ok()) {
    state.SkipWithError(renderer->Error().c_str());
    return;
  }
  config.services.renderer = std::move(owned);
  const std::unique_ptr<engine::World> ownedWorld = engine::CreateWorld(std::move(config));
  engine::World& world = *ownedWorld;
  world.LoadScene("level1");  // its menu is the UI on top
  world.RunFrame();

  AddProps(world);
  for (int i = 0; i < 30; ++i) world.RunFrame();  // the menu opens; buffers reach their size
  renderer->WaitIdle();

  const uint64_t allocsBefore = bench::Allocations();
  int64_t frames = 0;
  for (auto _ : state) {
    renderer->Draw(world);
    ++frames;
    state.PauseTiming();
    renderer->WaitIdle();  // the software rasteriser's work is not the CPU cost measured here
    state.ResumeTiming();
  }
  state.counters["drawCalls"] = renderer->DrawCalls();
  state.counters["batches"] = static_cast<double>(renderer->Batches());
  state.counters["objects"] = 500;
  state.counters["allocs/frame"] =
      benchmark::Counter(static_cast<double>(bench::Allocations() - allocsBefore) /
                         static_cast<double>(std::max<int64_t>(frames, 1)));
}

}  // namespace

BENCHMARK(CollectBatches)->Unit(benchmark::kMicrosecond);
BENCHMARK(DrawFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(RendererFrameWork)->Arg(0)->Arg(10000)->Unit(benchmark::kMicrosecond);
