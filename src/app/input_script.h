// Scripted input for headless runs: pointer presses, moves and releases, clicks by object path, operation
// calls and per-frame real deltas, read from a JSON-lines file and applied when the frame delivers input.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/json.h"
#include "engine/core/load_error.h"
#include "engine/core/window.h"

namespace engine {
class World;
}

namespace railshot {

class Autoplayer;

/// One line of an input script.
struct InputLine {
  int line = 0;  ///< line number in the file, for messages
  std::optional<uint64_t> frame;
  std::optional<double> t;  ///< real time once the frame's clocks have advanced
  std::string kind;         ///< "down", "move", "up", "click", "call", "dt"
  engine::Vec2 position{0, 0};
  int id = 0;
  std::string target;  ///< object path for clicks, "PATH:Type.Method" for calls
  engine::Json args = engine::Json::array();
  double dt = 0;
};

/// A parsed script; problems carry the file and line.
struct InputScript {
  std::string file;
  std::vector<InputLine> lines;
  std::map<uint64_t, double> deltas;  ///< the replay's real delta by frame

  /// Reads a script (a regular file of at most kAssetFileCap bytes; the lines of each kind, "frame" or "t",
  /// in non-decreasing order); false with every problem appended to `errors`, one per bad line.
  bool Load(const std::string& path, std::vector<engine::LoadError>& errors);
};

/// The headless window of a scripted run: applies due script lines when the world polls it for input, then
/// lets the autoplayer (if any) tap.
class ScriptedWindow final : public engine::Window {
 public:
  ScriptedWindow(InputScript script, engine::Vec2 size) : script_(std::move(script)), size_(size) {}

  /// The world whose clocks decide when lines are due; set once the world exists.
  void Attach(engine::World* world) { world_ = world; }
  /// Taps for the player after the script's lines of each frame; null for nobody. Owned by the caller.
  void SetAutoplayer(Autoplayer* autoplayer) { autoplayer_ = autoplayer; }
  engine::Vec2 Size() const override { return size_; }
  void Poll(engine::Input& input) override;
  bool CloseRequested() const override { return false; }
  /// Problems met while applying lines (a click on a missing element, a call that cannot be made).
  const std::vector<engine::LoadError>& Errors() const { return errors_; }

 private:
  void Apply(const InputLine& line, engine::Input& input);

  InputScript script_;
  engine::Vec2 size_;
  engine::World* world_ = nullptr;
  Autoplayer* autoplayer_ = nullptr;
  std::size_t next_ = 0;
  std::vector<engine::LoadError> errors_;
};

/// Calls "PATH:Type.Method" with `args` on the world's current scene; returns an error message or "".
std::string CallOperation(engine::World& world, const std::string& target, const engine::Json& args);

}  // namespace railshot
