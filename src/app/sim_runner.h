// The simulation runner: a world on the headless platform, a fixed real delta per frame, a trace and watches.
// Tests, replays, benchmarks and the command line all drive the game through this one runner.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

#include "engine/scene/load_error.h"

namespace railshot {

/// What one headless run does.
struct SimOptions {
  std::string scene = "0";  ///< an index into the scene list, a listed scene name, or a scene file
  std::string assetsDir;    ///< empty: found next to the program or in the source tree
  int frames = 600;
  double dt = 1.0 / 60.0;
  uint64_t seed = 0;
  std::string traceFile;  ///< empty: no trace; "-": standard output
  std::vector<std::string> watches;
  std::string inputFile;      ///< JSON-lines input script; empty: none
  std::string prefsFile;      ///< the preference store's file; empty: the player's data folder
  std::string analyticsFile;  ///< where analytics events are appended; empty: the player's data folder
  bool countEvents = true;
};

/// What a run did.
struct SimResult {
  bool ok = false;
  std::vector<engine::LoadError> errors;  ///< load faults or bad watch names, when not ok
  int framesRun = 0;
  double realTime = 0;
  double gameTime = 0;
  std::size_t objects = 0;
  std::vector<std::string> scenesLoaded;
  std::map<std::string, uint64_t, std::less<>> events;
  int exitCode = 0;  ///< what the game asked to exit with (a quit request)
  std::string quitReason;
};

/// The assets folder to use when none is given.
std::string DefaultAssetsDir();
/// Registers every component type of the game (once).
void RegisterAll();
/// Runs a scene headless for `options.frames` frames (fewer if a load fails).
SimResult RunSim(const SimOptions& options);
/// A few lines on what happened.
void PrintSummary(const SimResult& result, std::ostream& out);

}  // namespace railshot
