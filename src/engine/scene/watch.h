// Watched values: names such as "/Player:PathMover._distance", "/Player:transform.position", "time.scale",
// "event:Game.OnStartGameAction" or "audio.MusicLowCutoff" (a mixer parameter), read once per frame.
#pragma once

#include <string>
#include <vector>

#include "engine/core/json.h"

namespace engine {

class World;

/// A set of watch names and their sampling.
class Watcher {
 public:
  /// Adds a name; returns an error message when it cannot name anything, empty otherwise.
  std::string Add(const std::string& name);
  /// Writes every watched value of this frame to the world's trace (after the frame's removals).
  void Sample(World& world) const;
  /// The current value of one name (null when its object or component is missing).
  static Json Read(World& world, const std::string& name);
  const std::vector<std::string>& Names() const { return names_; }

 private:
  std::vector<std::string> names_;
};

}  // namespace engine
