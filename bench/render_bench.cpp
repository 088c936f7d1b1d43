// One frame of drawing 500 mesh objects in a few materials and shapes under level 1's menu, on a hidden
// offscreen GL context; and the batching alone, without GL. Reports CPU time, draw calls and batches.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "alloc_counter.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/draw_list.h"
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

// 500 props in four materials and three shapes (every tenth with an override), a camera and a sun.
void AddProps(engine::World& world) {
  engine::GameObject& cam = world.CreateObject("Camera");
  cam.transform().SetPosition({0, 12, -30});
  cam.transform().LookAt({0, 0, 20});
  cam.AddComponent<engine::Camera>();
  world.CreateObject("Sun").AddComponent<engine::Light>().transform().SetEulerAngles({50, -30, 0});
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
