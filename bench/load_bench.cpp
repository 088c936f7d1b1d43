// Loading, building, removing and saving at scale: checking and loading scene files of many root objects
// (with and without references between them), a shipped level's load, building many template instances,
// removing many roots or many children of one parent at once, the win frame's save of progress, and the cost
// of a trace event with nothing written. Scene files are written to a temp folder.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "alloc_counter.h"
#include "app/sim_runner.h"
#include "engine/core/file_io.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/scene/field_traits.h"
#include "engine/scene/loader.h"
#include "engine/store/pref_store.h"
#include "engine/world/create_world.h"
#include "game/key_save.h"

namespace {

namespace fs = std::filesystem;

std::unique_ptr<engine::World> NewWorld() {
  static const bool registered = (railshot::RegisterAll(), true);
  (void)registered;
  engine::WorldConfig config;
  config.assetsDir = RAILSHOT_ASSETS_DIR;
  config.clock = std::make_unique<engine::FixedClock>(1.0 / 60.0);
  config.seed = 7;
  return engine::CreateWorld(std::move(config));
}

std::string ScratchDir() {
  const std::string dir =
      fs::temp_directory_path().string() + "/railshot_load_bench_" + std::to_string(::getpid());
  fs::create_directories(dir);
  return dir;
}

// A scene file of `count` root objects written once per run under `kind`; `object(out, i)` writes the i-th.
// The files stay where they are (a map's entries do not move), so a benchmark may hold on to the name.
template <class WriteObject>
const std::string& SceneFile(const std::string& kind, int count, WriteObject object) {
  static std::map<std::string, std::string> made;
  const std::string key = kind + "_" + std::to_string(count);
  if (const auto it = made.find(key); it != made.end()) return it->second;
  const std::string file = ScratchDir() + "/" + key + ".json";
  std::ofstream out(file);
  out << "{\n  \"objects\": [\n";
  for (int i = 0; i < count; ++i) {
    object(out, i);
    out << (i + 1 < count ? ",\n" : "\n");
  }
  out << "  ]\n}\n";
  return made.emplace(key, file).first->second;
}

// A scene of `count` root objects, each with one component that needs nothing else in the scene.
const std::string& RootsScene(int count) {
  return SceneFile("roots", count, [](std::ofstream& out, int i) {
    out << "    { \"name\": \"Object" << i << "\", \"position\": [" << i % 100 << ", 0, " << i / 100
        << "], \"components\": [ { \"type\": \"BSPath.ControlPoint\" } ] }";
  });
}

// A scene of `count` root objects, each with a (disabled) aim solver whose target is an absolute reference to
// the root half the file away: every reference names a root that a scan from the front has to look for.
const std::string& RefsScene(int count) {
  return SceneFile("refs", count, [count](std::ofstream& out, int i) {
    out << "    { \"name\": \"Object" << i
        << "\", \"components\": [ { \"type\": \"AimIK\", \"enabled\": false, "
        << "\"bones\": [ { \"ref\": \".\" } ], \"targetTransform\": { \"ref\": \"/Object"
        << (i + count / 2) % count << "\" } } ] }";
  });
}

// What `railshot check` does with one scene file: read, parse, build, check and throw away.
void CheckFile(benchmark::State& state, const std::string& file) {
  auto world = NewWorld();
  for (auto _ : state) {
    std::vector<engine::LoadError> errors;
    if (!world->Loader().Check(file, errors)) {
      state.SkipWithError(errors.empty() ? "check failed" : errors.front().ToString().c_str());
      return;
    }
  }
  state.counters["objects"] = static_cast<double>(state.range(0));
}

// The file loaded into a new world (its objects created and woken), in the frame that loads it.
void LoadFile(benchmark::State& state, const std::string& file) {
  for (auto _ : state) {
    state.PauseTiming();
    auto world = NewWorld();
    world->LoadScene(file);
    state.ResumeTiming();
    world->RunFrame();
    state.PauseTiming();
    if (world->Failed()) {
      state.SkipWithError(world->LoadErrors().front().ToString().c_str());
      return;
    }
    world.reset();
    state.ResumeTiming();
  }
  state.counters["objects"] = static_cast<double>(state.range(0));
}

// Many plain roots; many roots each with an absolute reference to another.
void BM_CheckRoots(benchmark::State& state) {
  CheckFile(state, RootsScene(static_cast<int>(state.range(0))));
}
void BM_CheckRefs(benchmark::State& state) { CheckFile(state, RefsScene(static_cast<int>(state.range(0)))); }
void BM_LoadRoots(benchmark::State& state) { LoadFile(state, RootsScene(static_cast<int>(state.range(0)))); }
void BM_LoadRefs(benchmark::State& state) { LoadFile(state, RefsScene(static_cast<int>(state.range(0)))); }

// The frame that loads a shipped level, the previous scene's removal included (levels load one another).
void BM_LoadShippedLevel(benchmark::State& state) {
  auto world = NewWorld();
  world->LoadScene("level1");
  world->RunFrame();
  for (auto _ : state) {
    world->LoadScene(state.iterations() % 2 == 0 ? "level1" : "level2");
    world->RunFrame();
    if (world->Failed()) {
      state.SkipWithError(world->LoadErrors().front().ToString().c_str());
      return;
    }
  }
  state.counters["objects"] = static_cast<double>(world->ObjectCount());
}

// Building `count` instances of a template (three objects each) into the live scene in one go.
void BM_Instantiate(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto world = NewWorld();
    world->RunFrame();
    const engine::ObjectTemplate* tpl = world->FindTemplate("path_point");
    if (!tpl) {
      state.SkipWithError("no template path_point");
      return;
    }
    state.ResumeTiming();
    for (int i = 0; i < count; ++i) {
      world->Instantiate(*tpl, engine::Vec3(static_cast<float>(i % 100), 0, static_cast<float>(i / 100)),
                         engine::Quat(1, 0, 0, 0));
    }
    state.PauseTiming();
    world.reset();
    state.ResumeTiming();
  }
  state.counters["instances"] = count;
}

// Removing `count` roots that were all destroyed in the same frame: the end of that frame.
void BM_RemoveRoots(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto world = NewWorld();
    world->RunFrame();
    std::vector<engine::GameObject*> roots;
    roots.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) roots.push_back(&world->CreateObject("Root"));
    world->RunFrame();
    // Every other root first, from the front: the order a fight's end would remove them in.
    for (int i = 0; i < count; i += 2) world->Destroy(roots[static_cast<std::size_t>(i)]);
    for (int i = 1; i < count; i += 2) world->Destroy(roots[static_cast<std::size_t>(i)]);
    state.ResumeTiming();
    world->RunFrame();
    state.PauseTiming();
    if (!world->Roots().empty()) {
      state.SkipWithError("roots were left");
      return;
    }
    world.reset();
    state.ResumeTiming();
  }
  state.counters["roots"] = count;
}

// A world with one root holding `count` children, after the frame that starts them.
std::unique_ptr<engine::World> WideParent(int count, std::vector<engine::GameObject*>& children) {
  auto world = NewWorld();
  world->RunFrame();
  engine::GameObject& parent = world->CreateObject("Parent");
  children.clear();
  children.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) children.push_back(&world->CreateObject("Child", &parent.transform()));
  world->RunFrame();
  return world;
}

// Removing `count` children of one parent, all destroyed in the same frame (every other one first, from the
// front): the end of that frame. The parent stays.
void BM_RemoveChildren(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  std::vector<engine::GameObject*> children;
  for (auto _ : state) {
    state.PauseTiming();
    auto world = WideParent(count, children);
    for (int i = 0; i < count; i += 2) world->Destroy(children[static_cast<std::size_t>(i)]);
    for (int i = 1; i < count; i += 2) world->Destroy(children[static_cast<std::size_t>(i)]);
    state.ResumeTiming();
    world->RunFrame();
    state.PauseTiming();
    if (world->Roots().size() != 1 || world->Roots().front()->transform().ChildCount() != 0) {
      state.SkipWithError("children were left");
      return;
    }
    world.reset();
    state.ResumeTiming();
  }
  state.counters["children"] = count;
}

// Removing a parent of `count` children (the whole subtree goes, as in a scene's unload): the end of that
// frame.
void BM_RemoveWideParent(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  std::vector<engine::GameObject*> children;
  for (auto _ : state) {
    state.PauseTiming();
    auto world = WideParent(count, children);
    world->Destroy(world->Roots().front());
    state.ResumeTiming();
    world->RunFrame();
    state.PauseTiming();
    if (!world->Roots().empty()) {
      state.SkipWithError("the parent was left");
      return;
    }
    world.reset();
    state.ResumeTiming();
  }
  state.counters["children"] = count;
}

// Moving `count` children of one parent to the scene root one by one, first child first.
void BM_MoveChildren(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  std::vector<engine::GameObject*> children;
  for (auto _ : state) {
    state.PauseTiming();
    auto world = WideParent(count, children);
    state.ResumeTiming();
    for (engine::GameObject* c : children) c->transform().SetParent(nullptr);
    state.PauseTiming();
    world.reset();
    state.ResumeTiming();
  }
  state.counters["children"] = count;
}

// What the win frame pays for saving the level reached: the game adds one to the saved level. Measured on
// the frame's own thread; whatever runs beside it is not.
void BM_WinFrameSave(benchmark::State& state) {
  const std::string file = ScratchDir() + "/prefs.json";
  engine::SetPrefsFile(file);
  railshot::KeySave::SetInt(railshot::KeySave::level, 0);
  engine::FlushSaves();
  double worst = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    railshot::KeySave::AddInt(railshot::KeySave::level, 1);
    worst = std::max(
        worst, std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    // One win per level: the next one comes many frames later, by when the write has long landed.
    state.PauseTiming();
    engine::FlushSaves();
    state.ResumeTiming();
  }
  state.counters["worst_us"] = worst;
  engine::UsePrefsInMemory();
  fs::remove(file);
}

// A trace event with nothing written (a plain run): what each raise costs and allocates.
void BM_TraceEventNotWritten(benchmark::State& state) {
  auto world = NewWorld();
  world->trace().SetCounting(true);
  engine::GameObject& o = world->CreateObject("Shooter");
  const uint64_t before = bench::Allocations();
  int64_t events = 0;
  for (auto _ : state) {
    world->trace().Event("bench.shot", [&](engine::Json& j) {
      j["shooter"] = o.transform().Path();
      j["damage"] = 3;
    });
    ++events;
  }
  state.counters["allocs/event"] =
      static_cast<double>(bench::Allocations() - before) / static_cast<double>(std::max<int64_t>(events, 1));
}

// A trace event while the trace is written to a file (a --trace run), as a bullet's hit names it: two paths,
// one of them deep, a word and a point. What each raise costs and allocates once the buffers have grown.
template <class Fill>
void TraceEventWritten(benchmark::State& state, Fill fill) {
  auto world = NewWorld();
  const std::string file = ScratchDir() + "/trace.jsonl";
  engine::OutputFile out;
  std::string error;
  if (!out.Open(file, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  world->trace().SetOutputFile(&out);
  engine::GameObject& bullet = world->CreateObject("Bullet");
  engine::GameObject& rooftop = world->CreateObject("Rooftop");
  engine::GameObject& enemy = world->CreateObject("EnemyWithALongName", &rooftop.transform());
  engine::GameObject& hips = world->CreateObject("Hips", &enemy.transform());
  const engine::Vec3 point(1.25f, 0.5f, -3.75f);
  for (int i = 0; i < 16; ++i) world->trace().Event("bench.hit", fill(bullet, hips, point));
  const uint64_t before = bench::Allocations();
  int64_t events = 0;
  for (auto _ : state) {
    world->trace().Event("bench.hit", fill(bullet, hips, point));
    ++events;
  }
  state.counters["allocs/event"] =
      static_cast<double>(bench::Allocations() - before) / static_cast<double>(std::max<int64_t>(events, 1));
  world->trace().SetOutputFile(nullptr);
  out.Close();
  fs::remove(file);
}

// The fields built as a Json payload first.
void BM_TraceEventWrittenJson(benchmark::State& state) {
  TraceEventWritten(state, [](const engine::GameObject& b, const engine::GameObject& o, engine::Vec3 p) {
    return [&b, &o, p](engine::Json& j) {
      j["bullet"] = b.transform().Path();
      j["what"] = "enemy";
      j["object"] = o.transform().Path();
      j["point"] = engine::Vec3Json(p);
    };
  });
}

// The fields written straight into the line, as the game's events write them.
void BM_TraceEventWritten(benchmark::State& state) {
  TraceEventWritten(state, [](const engine::GameObject& b, const engine::GameObject& o, engine::Vec3 p) {
    return [&b, &o, p](auto& j) {
      j["bullet"] = engine::TracePath(b.transform());
      j["what"] = "enemy";
      j["object"] = engine::TracePath(o.transform());
      j["point"] = p;
    };
  });
}

BENCHMARK(BM_CheckRoots)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadRoots)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CheckRefs)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadRefs)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LoadShippedLevel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Instantiate)->Arg(2000)->Arg(4000)->Arg(8000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RemoveRoots)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RemoveChildren)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RemoveWideParent)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MoveChildren)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WinFrameSave)->Unit(benchmark::kMicrosecond)->Iterations(50);
BENCHMARK(BM_TraceEventNotWritten)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_TraceEventWrittenJson)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_TraceEventWritten)->Unit(benchmark::kNanosecond);

}  // namespace
