// Running the game headless: world set-up, the frame loop, the trace file and the watched values.
// The game itself is the components that the scene files place.
#include "app/sim_runner.h"

#include <filesystem>
#include <fstream>
#include <iostream>

#include "engine/core/world.h"
#include "engine/register_engine.h"
#include "engine/scene/registry.h"
#include "engine/scene/watch.h"
#include "game/register.h"

namespace railshot {

std::string DefaultAssetsDir() {
  namespace fs = std::filesystem;
  if (fs::exists("assets/scenes.json")) return "assets";
  return RAILSHOT_ASSETS_DIR;
}

void RegisterAll() {
  engine::RegisterEngineComponents(engine::Registry::Instance());
  RegisterGameComponents(engine::Registry::Instance());
}

namespace {

bool AllDigits(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return s.size() < 9;
}

}  // namespace

SimResult RunSim(const SimOptions& options) {
  RegisterAll();
  SimResult result;
  engine::WorldConfig config;
  config.assetsDir = options.assetsDir.empty() ? DefaultAssetsDir() : options.assetsDir;
  config.clock = std::make_unique<engine::FixedClock>(options.dt);
  config.seed = options.seed;
  engine::World world(std::move(config));

  engine::Watcher watcher;
  for (const std::string& w : options.watches) {
    const std::string problem = watcher.Add(w);
    if (!problem.empty()) result.errors.push_back({"--watch", "", "", "", "", w + ": " + problem});
  }
  if (!result.errors.empty()) return result;

  std::ofstream file;
  if (options.traceFile == "-") {
    world.trace().SetOutput(&std::cout);
  } else if (!options.traceFile.empty()) {
    file.open(options.traceFile, std::ios::binary | std::ios::trunc);
    if (!file) {
      result.errors.push_back({options.traceFile, "", "", "", "", "cannot write the trace file"});
      return result;
    }
    world.trace().SetOutput(&file);
  }
  world.trace().SetCounting(options.countEvents);

  if (AllDigits(options.scene)) {
    world.LoadScene(std::stoi(options.scene));
  } else {
    world.LoadScene(options.scene);
  }
  for (int i = 0; i < options.frames; ++i) {
    const int before = world.CurrentScene();
    world.RunFrame();
    if (world.Failed()) break;
    if (world.CurrentScene() != before) result.scenesLoaded.push_back(world.CurrentSceneName());
    ++result.framesRun;
    watcher.Sample(world);
  }
  result.ok = !world.Failed();
  result.errors = world.LoadErrors();
  result.realTime = world.time().RealTime();
  result.gameTime = world.time().GameTime();
  result.objects = world.ObjectCount();
  result.events = world.trace().Counts();
  return result;
}

void PrintSummary(const SimResult& r, std::ostream& out) {
  if (!r.ok) {
    for (const auto& e : r.errors) out << e.ToString() << '\n';
    return;
  }
  out << "ran " << r.framesRun << " frames: " << r.realTime << " s real, " << r.gameTime << " s game time\n";
  out << "scenes loaded:";
  for (const auto& s : r.scenesLoaded) out << ' ' << s;
  out << "\nobjects alive: " << r.objects << '\n';
  if (!r.events.empty()) {
    out << "events:";
    for (const auto& [name, count] : r.events) out << ' ' << name << " x" << count;
    out << '\n';
  }
}

}  // namespace railshot
