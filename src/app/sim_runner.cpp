// Running the game headless: world set-up, the frame loop, the trace file and the watched values.
// The game itself is the components that the scene files place.
#include "app/sim_runner.h"

#include <fmt/format.h>

#include <filesystem>
#include <ostream>

#include "app/autoplayer.h"
#include "app/input_script.h"
#include "app/register_game.h"
#include "app/run_stats.h"
#include "engine/analytics/analytics_reporter.h"
#include "engine/audio/openal_audio.h"
#include "engine/audio/wav_writer.h"
#include "engine/core/file_io.h"
#include "engine/core/world.h"
#include "engine/platform/headless.h"
#include "engine/scene/registry.h"
#include "engine/scene/watch.h"
#include "engine/store/pref_store.h"
#include "engine/store/save_writer.h"
#include "engine/store/settings.h"
#include "engine/world/create_world.h"
#include "engine/world/register_engine.h"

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

// Real deltas from a replay's "dt" lines, the fixed delta elsewhere.
class ReplayClock final : public engine::Clock {
 public:
  ReplayClock(std::map<uint64_t, double> deltas, double dt) : deltas_(std::move(deltas)), dt_(dt) {}
  double NextDelta() override {
    ++frame_;
    auto it = deltas_.find(frame_);
    return it == deltas_.end() ? dt_ : it->second;
  }

 private:
  std::map<uint64_t, double> deltas_;
  double dt_;
  uint64_t frame_ = 0;
};

bool AllDigits(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return s.size() < 9;
}

// The world's window in a headless run: the runner's scripted window, which outlives the world.
class BorrowedWindow final : public engine::Window {
 public:
  explicit BorrowedWindow(engine::Window& window) : window_(window) {}
  engine::Vec2 Size() const override { return window_.Size(); }
  void Poll(engine::Input& input) override { window_.Poll(input); }
  bool CloseRequested() const override { return window_.CloseRequested(); }

 private:
  engine::Window& window_;
};

// The headless platform: the scripted window, a fixed real delta (or the replay's), no drawing, and no
// sound unless it is rendered to a file.
class HeadlessHost final : public RunHost {
 public:
  HeadlessHost(double dt, std::string audioOut) : dt_(dt), audioOut_(std::move(audioOut)) {}
  bool Configure(engine::WorldConfig& config, const InputScript& script, ScriptedWindow& scripted,
                 std::string& error) override {
    config.clock = std::make_unique<ReplayClock>(script.deltas, dt_);
    config.services.window = std::make_unique<BorrowedWindow>(scripted);
    if (!audioOut_.empty()) {
      std::unique_ptr<engine::OpenAlAudio> audio = engine::OpenAlAudio::OpenLoopback(error);
      if (!audio) {
        error = "--audio-out: " + error;
        return false;
      }
      if (!wav_.Open(audioOut_, engine::OpenAlAudio::kLoopbackRate, 2, error)) {
        error = "--audio-out: cannot write " + audioOut_ + ": " + error;
        return false;
      }
      audio->SetSink([this](std::span<const int16_t> samples) { wav_.Write(samples); });
      config.services.audio = std::move(audio);
    }
    return true;
  }
  bool AfterFrame(engine::World&, bool last) override {
    if (last && wav_.IsOpen() && !wav_.Close()) {
      problems_.push_back({"--audio-out", "cannot write the sound to " + audioOut_});
    }
    return true;
  }
  std::vector<Problem> Problems() const override { return problems_; }

 private:
  double dt_;
  std::string audioOut_;
  engine::WavWriter wav_;  // outlives the world, whose sound device writes into it
  std::vector<Problem> problems_;
};

// The real stores either way; without a file they keep their values in memory.
void UseStores(const SimOptions& options) {
  if (!options.prefsFile.empty() || options.playerFiles) {
    engine::SetPrefsFile(options.prefsFile);
  } else {
    engine::UsePrefsInMemory();
  }
  if (!options.settingsFile.empty() || options.playerFiles) {
    engine::SetSettingsFile(options.settingsFile);
  } else {
    engine::UseSettingsInMemory();
  }
  std::string analytics = options.analyticsFile;
  if (analytics.empty() && options.playerFiles) analytics = engine::DefaultAnalyticsFile();
  engine::AnalyticsService().SetSink(std::make_unique<engine::JsonLinesFileSink>(analytics));
  engine::AnalyticsService().SetEnabled(engine::AppSettings().AnalyticsEnabled());
}

}  // namespace

SimResult RunSim(const SimOptions& options) {
  // NaN fails both tests: a run at NaN seconds per frame would never reach a single timer.
  if (!(options.dt > 0 && options.dt <= kMaxRunDelta)) {
    SimResult result;
    result.problems.push_back(
        {"--dt", fmt::format("out of range (more than 0, at most {}): {}", kMaxRunDelta, options.dt)});
    return result;
  }
  HeadlessHost host(options.dt, options.audioOut);
  return RunScene(options, host);
}

SimResult RunScene(const SimOptions& options, RunHost& host) {
  RegisterAll();
  SimResult result;
  // The command line refuses these already; a caller of its own hears the same.
  if (!(options.autoplayReaction > 0 && options.autoplayReaction <= kMaxAutoplayValue)) {
    result.problems.push_back(
        {"--autoplay-reaction", fmt::format("out of range (more than 0, at most {}): {}", kMaxAutoplayValue,
                                            options.autoplayReaction)});
  }
  if (!(options.autoplaySpread >= 0 && options.autoplaySpread <= kMaxAutoplayValue)) {
    result.problems.push_back({"--autoplay-spread", fmt::format("out of range (0 to {}): {}",
                                                                kMaxAutoplayValue, options.autoplaySpread)});
  }
  if (!result.problems.empty()) return result;
  InputScript script;
  if (!options.inputFile.empty() && !script.Load(options.inputFile, result.errors)) return result;
  engine::Watcher watcher;
  for (const std::string& w : options.watches) {
    const std::string problem = watcher.Add(w);
    if (!problem.empty()) result.problems.push_back({"--watch", fmt::format("{}: {}", w, problem)});
  }
  if (!result.problems.empty()) return result;
  // Before any window opens: a trace that names a pipe, a device or a folder is refused, never waited on.
  engine::OutputFile traceOut;
  if (!options.traceFile.empty()) {
    std::string problem;
    if (!traceOut.Open(options.traceFile, problem)) {
      result.problems.push_back({"--trace", problem});
      return result;
    }
  }
  UseStores(options);

  engine::WorldConfig config;
  config.assetsDir = options.assetsDir.empty() ? DefaultAssetsDir() : options.assetsDir;
  config.seed = options.seed;
  // Declared before the world, so it outlives the world that polls it.
  ScriptedWindow scriptedWindow(script, engine::Vec2{540, 960});
  ScriptedWindow* scripted = &scriptedWindow;
  Autoplayer autoplayer({options.autoplayReaction, options.autoplaySpread, options.seed});
  if (options.autoplay) scriptedWindow.SetAutoplayer(&autoplayer);
  std::string hostError;
  if (!host.Configure(config, script, scriptedWindow, hostError)) {
    result.problems.push_back({"railshot", hostError});
    return result;
  }
  const std::unique_ptr<engine::World> owned = engine::CreateWorld(std::move(config));
  engine::World& world = *owned;
  scripted->Attach(&world);
  engine::AnalyticsService().SetObserver([&world](const std::string& name, const engine::Json& params) {
    world.trace().Event("analytics", [&](auto& j) {
      j["name"] = name;
      j["params"] = params;
    });
  });

  if (traceOut.IsOpen()) world.trace().SetOutputFile(&traceOut);
  world.trace().SetCounting(options.countEvents);

  if (AllDigits(options.scene)) {
    world.LoadScene(std::stoi(options.scene));
  } else {
    world.LoadScene(options.scene);
  }
  RunStats stats(options.stats ? options.frames : 0);
  for (int i = 0; options.frames < 0 || i < options.frames; ++i) {
    const int before = world.CurrentScene();
    const uint64_t made = world.ObjectsMade();
    // Only the frame itself is timed: logic and physics (and drawing, which a headless run has none of).
    // Its allocations include the sampling of the watches that follows it.
    if (options.stats) stats.BeginFrame();
    world.RunFrame();
    if (options.stats) {
      const bool loaded = world.CurrentScene() != before;
      stats.EndFrame(loaded, !loaded && world.ObjectsMade() == made);
    }
    if (world.Failed()) break;
    if (world.CurrentScene() != before) result.scenesLoaded.push_back(world.CurrentSceneName());
    ++result.framesRun;
    watcher.Sample(world);
    if (options.stats) stats.EndSampling();
    if (options.flushTrace && traceOut.IsOpen()) traceOut.Flush();
    // A trace that has stopped taking lines (a full disk, standard output on a full device) ends the run.
    const bool last = !scripted->Errors().empty() || world.QuitRequested() || i + 1 == options.frames ||
                      !traceOut.Error().empty();
    if (!host.AfterFrame(world, last) || last) break;
  }
  engine::AnalyticsService().SendNow();
  // Its lines are appended beside the game: the run ends with them in the file.
  engine::AnalyticsService().Flush();
  engine::AnalyticsService().SetObserver(nullptr);
  // Progress saved in the run's last frames is still being written beside the game: the run ends with it
  // on disk.
  engine::FlushSaves();
  // The last lines (analytics sent at the end among them) are in; what is still buffered must land too.
  world.trace().SetOutputFile(nullptr);
  const bool traceWritten = traceOut.Close();
  result.ok = !world.Failed() && scripted->Errors().empty() && world.ExitCode() == 0;
  result.errors = world.LoadErrors();
  result.errors.insert(result.errors.end(), scripted->Errors().begin(), scripted->Errors().end());
  result.problems = host.Problems();
  const bool hostOk = result.problems.empty();
  if (!traceWritten) result.problems.push_back({"--trace", "cannot write the trace: " + traceOut.Error()});
  result.ok = result.ok && hostOk && traceWritten;
  result.exitCode = world.ExitCode();
  result.quitReason = world.QuitReason();
  result.realTime = world.time().RealTime();
  result.gameTime = world.time().GameTime();
  result.objects = world.ObjectCount();
  result.events = world.trace().Counts();
  if (options.stats) result.stats = stats.ToJson();
  return result;
}

void PrintSummary(const SimResult& r, std::ostream& out) {
  if (!r.quitReason.empty()) out << "railshot: " << r.quitReason << '\n';
  if (!r.ok) {
    for (const auto& e : r.errors) out << e.ToString() << '\n';
    for (const auto& p : r.problems) out << p.ToString() << '\n';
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
