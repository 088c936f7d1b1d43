// Path movers per frame: 1,000 and 10,000 root objects turning to face along a 50-point smooth path, each
// frame run whole by the world. Reports time and heap allocations per frame, and an empty frame for scale.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "alloc_counter.h"
#include "app/sim_runner.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/math/look_rotations.h"
#include "engine/world/create_world.h"
#include "path/control_point.h"
#include "path/path.h"
#include "path/path_mover.h"
#include "path/path_point.h"

namespace {

using engine::Vec3;
using railshot::Path;
using railshot::PathMover;
using railshot::PathPoint;

constexpr int kPoints = 50;

// The rail: a gently snaking path of smooth points at the default step, 10 units apart.
Path& BuildSmoothPath(engine::World& world) {
  engine::GameObject& root = world.CreateObject("Path");
  Path& path = root.AddComponent<Path>();
  auto handle = [&](engine::GameObject& point, const char* name, Vec3 offset) -> engine::Transform& {
    engine::GameObject& h = world.CreateObject(name, &point.transform());
    h.AddComponent<railshot::BSPath::ControlPoint>();
    h.transform().SetLocalPosition(offset);
    return h.transform();
  };
  for (int i = 0; i < kPoints; ++i) {
    std::string name = "P";  // built up in steps: g++ 12 misreads "P" + to_string(i) under -O2 (-Wrestrict)
    name += std::to_string(i);
    engine::GameObject& o = world.CreateObject(name, &root.transform());
    o.transform().SetLocalPosition({6.0f * std::sin(0.4f * i), 0.5f * std::sin(0.9f * i), 10.0f * i});
    auto& point = o.AddComponent<PathPoint>();
    point.nextPointType = PathPoint::PointType::smooth;
    point.prevPointType = PathPoint::PointType::smooth;
    point.nextControlPoint = &handle(o, "Next", {0, 0, 3});
    point.prevControlPoint = &handle(o, "Prev", {0, 0, -3});
  }
  path.UpdatePath();
  return path;
}

// Where a mover stood after the warm-up, so that a long run can go back there before any mover ends.
struct Saved {
  float distance;
  int point;
  int segment;
};

void Movers(benchmark::State& state) {
  railshot::RegisterAll();
  const int count = static_cast<int>(state.range(0));
  const std::unique_ptr<engine::World> owned = engine::CreateWorld();
  engine::World& world = *owned;
  Path& path = BuildSmoothPath(world);
  std::vector<PathMover*> movers;
  // Spread over the first 60% of the rail at full speed, so every piece of the query is exercised.
  const float spread = 0.6f * path.TotalDistance();
  for (int i = 0; i < count; ++i) {
    auto& m = world.CreateObject("Mover").AddComponent<PathMover>();
    m.SetPath(path);
    m.SetLookDirection(true);
    m.SetDistance(spread * static_cast<float>(i) / static_cast<float>(count));
    m.SetCurrentSpeed(m.TargetSpeed());
    m.StartMove();
    movers.push_back(&m);
  }
  for (int i = 0; i < 10; ++i) world.RunFrame();  // starts, settles every mover on its piece
  std::vector<Saved> saved;
  for (const PathMover* m : movers)
    saved.push_back({m->Distance(), m->CurControlPoint(), m->CurSegmentPoint()});
  // 5 units a second at 60 frames a second leaves 40% of the rail for this many frames and more.
  const int64_t framesPerLap = static_cast<int64_t>(0.35f * path.TotalDistance() / (5.0f / 60.0f));

  const uint64_t allocsBefore = bench::Allocations();
  int64_t frames = 0;
  for (auto _ : state) {
    world.RunFrame();
    if (++frames % framesPerLap == 0) {
      state.PauseTiming();
      for (std::size_t i = 0; i < movers.size(); ++i) {
        movers[i]->SetDistance(saved[i].distance);
        movers[i]->SetCurControlPoint(saved[i].point);
        movers[i]->SetCurSegmentPoint(saved[i].segment);
      }
      state.ResumeTiming();
    }
  }
  for (const PathMover* m : movers) {
    if (!m->Moving()) state.SkipWithError("a mover reached the end: the lap is too long");
  }
  state.counters["allocs/frame"] = benchmark::Counter(
      static_cast<double>(bench::Allocations() - allocsBefore) / static_cast<double>(frames));
  state.counters["movers"] = count;
  state.counters["ns/mover"] =
      benchmark::Counter(static_cast<double>(count),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The same world without movers: what a frame costs before any mover runs.
void BM_FrameWithPathOnly(benchmark::State& state) {
  railshot::RegisterAll();
  const std::unique_ptr<engine::World> owned = engine::CreateWorld();
  BuildSmoothPath(*owned);
  for (int i = 0; i < 10; ++i) owned->RunFrame();
  for (auto _ : state) owned->RunFrame();
}
BENCHMARK(BM_FrameWithPathOnly)->Unit(benchmark::kMicrosecond);

void BM_FrameMoversLookDirection(benchmark::State& state) { Movers(state); }
BENCHMARK(BM_FrameMoversLookDirection)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The same on a processor without AVX: the turns in SSE2 lanes alone.
void BM_FrameMoversLookDirectionSse2(benchmark::State& state) {
  engine::UseAvxLanes(false);
  Movers(state);
  engine::UseAvxLanes(true);
}
BENCHMARK(BM_FrameMoversLookDirectionSse2)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

// The turn alone, over arrays: what the pass spends turning 1,000 facings towards the path's direction.
void BM_TurnsTowardsUp(benchmark::State& state) {
  const std::size_t n = static_cast<std::size_t>(state.range(0));
  std::vector<engine::Quat> current(n);
  std::vector<Vec3> goal(n);
  std::vector<engine::Quat> out(n);
  for (std::size_t i = 0; i < n; ++i) {
    const float a = 0.01f * static_cast<float>(i);
    current[i] =
        engine::LookRotationUp({std::sin(a), 0.1f * std::cos(3 * a), std::cos(a)}, engine::kIdentity);
    goal[i] =
        engine::Normalize(Vec3{std::sin(a + 0.05f), 0.1f * std::cos(3 * a + 0.1f), std::cos(a + 0.05f)});
  }
  for (auto _ : state) {
    engine::TurnsTowardsUp(current.data(), goal.data(), 1.0f / 6.0f, out.data(), n);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetLabel(engine::AvxLanes() ? "AVX" : "SSE2");
}
BENCHMARK(BM_TurnsTowardsUp)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The same without AVX.
void BM_TurnsTowardsUpSse2(benchmark::State& state) {
  engine::UseAvxLanes(false);
  BM_TurnsTowardsUp(state);
  engine::UseAvxLanes(true);
}
BENCHMARK(BM_TurnsTowardsUpSse2)->Arg(1000)->Unit(benchmark::kMicrosecond);
