// The simulation runner: a world on the headless platform (or a host's window), a fixed real delta per frame,
// a trace and watches. Tests, replays, benchmarks, play and the command line all drive the game through it.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/input_script.h"
#include "app/problem.h"
#include "engine/core/load_error.h"

namespace engine {
class World;
struct WorldConfig;
}  // namespace engine

namespace railshot {

/// The longest real delta a headless frame may be given (by --dt or a replay's "dt" lines), in seconds.
inline constexpr double kMaxRunDelta = 1.0;
/// The largest autoplayer reaction time (seconds) and spread (pixels) a run takes.
inline constexpr double kMaxAutoplayValue = 1000000;

/// What one headless run does.
struct SimOptions {
  std::string scene = "0";  ///< an index into the scene list, a listed scene name, or a scene file
  std::string assetsDir;    ///< empty: found next to the program or in the source tree
  int frames = 600;         ///< below 0: no bound (a windowed run ends when the window closes)
  double dt = 1.0 / 60.0;   ///< used as given: more than 0, at most kMaxRunDelta (RunSim refuses the rest)
  uint64_t seed = 0;
  std::string traceFile;  ///< empty: no trace; "-": standard output; else a regular file or a new one
  std::vector<std::string> watches;
  std::string inputFile;      ///< JSON-lines input script; empty: none
  std::string prefsFile;      ///< the preference store's file; empty: see playerFiles
  std::string settingsFile;   ///< the settings file; empty: see playerFiles
  std::string analyticsFile;  ///< where analytics events go ("-": standard output); empty: see playerFiles
  /// What the empty file options above mean: the player's own files in the data folder (play), or stores
  /// without a file, kept in memory for the run (sim: a trial run never moves the player's progress).
  bool playerFiles = false;
  bool autoplay = false;           ///< the autoplayer taps the enemies (--autoplay)
  double autoplayReaction = 0.15;  ///< real seconds between its taps: more than 0, at most kMaxAutoplayValue
  double autoplaySpread = 0;       ///< pixels a tap may miss the chest by: 0 to kMaxAutoplayValue
  /// A WAV file (48 kHz, stereo, 16-bit) that the run's sound is rendered into through OpenAL's loopback
  /// device, a frame's real time of samples per frame; empty: silent, every play only recorded.
  std::string audioOut;
  bool countEvents = true;
  bool flushTrace = false;  ///< after every frame, so that tools can follow a live run's trace
  bool stats = false;       ///< time each frame and count its allocations (--stats)
};

/// What a run did.
struct SimResult {
  bool ok = false;
  std::vector<engine::LoadError> errors;  ///< faults in files: scenes, assets, the input script
  std::vector<Problem> problems;          ///< faults of the run: options, watches, the window, the trace
  int framesRun = 0;
  double realTime = 0;
  double gameTime = 0;
  std::size_t objects = 0;
  std::vector<std::string> scenesLoaded;
  std::map<std::string, uint64_t, std::less<>> events;
  int exitCode = 0;  ///< what the game asked to exit with (a quit request)
  std::string quitReason;
  std::string stats;  ///< with SimOptions::stats: the run's figures as one JSON line (RunStats::ToJson)
};

/// The platform side of a run: headless for `sim`, a desktop window for `play`. The runner does the rest
/// (scripts, prefs, analytics, trace, watches, the scene, the frame loop) the same way for both.
class RunHost {
 public:
  virtual ~RunHost() = default;
  /// Before the world exists: sets the clock and the services. `scripted` applies the input script in frame
  /// input delivery; poll it from the world's window (it outlives the world). Returns false with the reason
  /// in `error`.
  virtual bool Configure(engine::WorldConfig& config, const InputScript& script, ScriptedWindow& scripted,
                         std::string& error) = 0;
  /// After each frame's watches are sampled; `last` when the run ends after it. False ends the run.
  virtual bool AfterFrame(engine::World& world, bool last) = 0;
  /// Problems the host met during the run (a screenshot that could not be saved), reported with the rest.
  virtual std::vector<Problem> Problems() const { return {}; }
};

/// The assets folder to use when none is given.
std::string DefaultAssetsDir();
/// Registers every component type of the game (once).
void RegisterAll();
/// Runs a scene headless for `options.frames` frames (fewer if a load fails or the trace cannot be written).
SimResult RunSim(const SimOptions& options);
/// Runs a scene on the platform that `host` supplies, for `options.frames` frames or until the host stops.
SimResult RunScene(const SimOptions& options, RunHost& host);
/// A few lines on what happened.
void PrintSummary(const SimResult& result, std::ostream& out);

}  // namespace railshot
