// One frame of the engine loop under load: 10,000 components with an empty per-frame hook and 1,000 frame
// routines, waiting (nothing due) or resuming every frame. Reports time and heap allocations per frame.
#include <benchmark/benchmark.h>

#include "alloc_counter.h"
#include "engine/core/world.h"
#include "engine/world/create_world.h"

namespace {

class Empty : public engine::Component {
 public:
  void Update(const engine::Frame&) override {}
};

engine::Routine LongWait() {
  for (;;) co_await engine::WaitGameSeconds(1e9);
}

engine::Routine EveryFrame(int* counter) {
  for (;;) {
    ++*counter;
    co_await engine::NextFrame();
  }
}

void Frame(benchmark::State& state, bool routinesResume) {
  const std::unique_ptr<engine::World> owned = engine::CreateWorld();
  engine::World& world = *owned;
  int resumed = 0;
  std::vector<engine::Component*> hosts;
  for (int i = 0; i < 10000; ++i) {
    engine::GameObject& o = world.CreateObject("Object");
    hosts.push_back(&o.AddComponent<Empty>());
  }
  for (int i = 0; i < 1000; ++i) {
    hosts[static_cast<std::size_t>(i)]->StartRoutine(routinesResume ? EveryFrame(&resumed) : LongWait());
  }
  for (int i = 0; i < 10; ++i) world.RunFrame();  // starts, warms the lists
  const uint64_t allocsBefore = bench::Allocations();
  int64_t frames = 0;
  for (auto _ : state) {
    world.RunFrame();
    ++frames;
  }
  state.counters["allocs/frame"] = benchmark::Counter(
      static_cast<double>(bench::Allocations() - allocsBefore) / static_cast<double>(frames));
  state.counters["components"] = 10000;
  state.counters["routines"] = 1000;
  benchmark::DoNotOptimize(resumed);
}

void BM_Frame_10kUpdates_1kWaitingRoutines(benchmark::State& state) { Frame(state, false); }
void BM_Frame_10kUpdates_1kRoutinesEveryFrame(benchmark::State& state) { Frame(state, true); }

BENCHMARK(BM_Frame_10kUpdates_1kWaitingRoutines)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Frame_10kUpdates_1kRoutinesEveryFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
