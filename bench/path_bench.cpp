// Rail benchmarks: building a 50-point smooth path, and the per-frame position query with a pather
// against the same query searched from the path's start each time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <string>

#include "alloc_counter.h"
#include "app/sim_runner.h"
#include "engine/core/world.h"
#include "engine/world/create_world.h"
#include "path/control_point.h"
#include "path/path.h"
#include "path/path_point.h"
#include "path/pather.h"

namespace {

using engine::Vec3;
using railshot::Path;
using railshot::PathPoint;

constexpr int kPoints = 50;
constexpr float kSpeed = 5;
constexpr float kDt = 1.0f / 60.0f;

// Keeps its place the way a mover does, without the events.
struct BenchPather : railshot::IPather {
  int control = 0;
  int segment = 0;
  int CurControlPoint() const override { return control; }
  int CurSegmentPoint() const override { return segment; }
  void SetCurSegmentPoint(int index) override { segment = index; }
  void ChangePathPoint(int id, PathPoint*, PathPoint*) override { control = id; }
  void OnEndPath() override {}
};

// A gently snaking path of smooth points at the default step, 10 units apart.
class SmoothPathWorld {
 public:
  SmoothPathWorld() {
    railshot::RegisterAll();
    engine::GameObject& root = world_.CreateObject("Path");
    path_ = &root.AddComponent<Path>();
    for (int i = 0; i < kPoints; ++i) {
      std::string name = "P";  // built up in steps: g++ 12 misreads "P" + to_string(i) under -O2 (-Wrestrict)
      name += std::to_string(i);
      engine::GameObject& o = world_.CreateObject(name, &root.transform());
      o.transform().SetLocalPosition({6.0f * std::sin(0.4f * i), 0.5f * std::sin(0.9f * i), 10.0f * i});
      auto& point = o.AddComponent<PathPoint>();
      point.nextPointType = PathPoint::PointType::smooth;
      point.prevPointType = PathPoint::PointType::smooth;
      point.nextControlPoint = &Handle(o, "Next", {0, 0, 3});
      point.prevControlPoint = &Handle(o, "Prev", {0, 0, -3});
    }
    path_->UpdatePath();
  }
  Path& path() { return *path_; }

 private:
  engine::Transform& Handle(engine::GameObject& point, const char* name, Vec3 offset) {
    engine::GameObject& h = world_.CreateObject(name, &point.transform());
    h.AddComponent<railshot::BSPath::ControlPoint>();
    h.transform().SetLocalPosition(offset);
    return h.transform();
  }

  std::unique_ptr<engine::World> owned_ = engine::CreateWorld();
  engine::World& world_ = *owned_;
  Path* path_ = nullptr;
};

SmoothPathWorld& Shared() {
  static SmoothPathWorld w;
  return w;
}

void BM_PathBuild50Smooth(benchmark::State& state) {
  Path& path = Shared().path();
  for (auto _ : state) {
    path.UpdatePath();
    benchmark::DoNotOptimize(path.segments.data());
  }
  state.counters["entries"] = static_cast<double>(path.segments.size());
}
BENCHMARK(BM_PathBuild50Smooth)->Unit(benchmark::kMicrosecond);

// One frame of one mover: the distance advances by speed x dt and the path answers with a pather.
void BM_PathGetPositionWithPather(benchmark::State& state) {
  const Path& path = Shared().path();
  BenchPather pather;
  float distance = 0;
  const uint64_t allocsBefore = bench::Allocations();
  for (auto _ : state) {
    distance += kSpeed * kDt;
    if (distance > path.TotalDistance()) {
      distance = 0;
      pather = {};
    }
    Vec3 forward;
    float toNext = 0;
    benchmark::DoNotOptimize(path.GetPosition(pather, distance, forward, toNext));
  }
  state.counters["allocs/query"] = benchmark::Counter(
      static_cast<double>(bench::Allocations() - allocsBefore), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PathGetPositionWithPather);

// The same distances, each searched from the start.
void BM_PathGetPositionFromStart(benchmark::State& state) {
  const Path& path = Shared().path();
  float distance = 0;
  for (auto _ : state) {
    distance += kSpeed * kDt;
    if (distance > path.TotalDistance()) distance = 0;
    benchmark::DoNotOptimize(path.GetPosition(distance));
  }
}
BENCHMARK(BM_PathGetPositionFromStart);

// One whole run along the path both ways per iteration; reports what a frame's query costs each way.
void BM_PathQueryRatio(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const Path& path = Shared().path();
  double patherNs = 0;
  double startNs = 0;
  double queries = 0;
  uint64_t allocs = 0;
  for (auto _ : state) {
    BenchPather pather;
    const uint64_t a0 = bench::Allocations();
    const auto t0 = Clock::now();
    for (float d = 0; d <= path.TotalDistance(); d += kSpeed * kDt) {
      Vec3 forward;
      float toNext = 0;
      benchmark::DoNotOptimize(path.GetPosition(pather, d, forward, toNext));
    }
    const auto t1 = Clock::now();
    allocs += bench::Allocations() - a0;
    for (float d = 0; d <= path.TotalDistance(); d += kSpeed * kDt)
      benchmark::DoNotOptimize(path.GetPosition(d));
    const auto t2 = Clock::now();
    patherNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
    startNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
    queries += std::floor(path.TotalDistance() / (kSpeed * kDt)) + 1;
  }
  state.counters["pather_ns/query"] = patherNs / queries;
  state.counters["from_start_ns/query"] = startNs / queries;
  state.counters["from_start/pather"] = startNs / patherNs;
  state.counters["allocs/query"] = static_cast<double>(allocs) / queries;
}
BENCHMARK(BM_PathQueryRatio)->Unit(benchmark::kMillisecond);

}  // namespace
