// Watched values: names such as "/Player:PathMover._distance", "/Player:transform.position", "time.scale",
// "event:Game.OnStartGameAction" or "audio.MusicLowCutoff" (a mixer parameter), read once per frame.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/json.h"

namespace engine {

class World;

struct FieldInfo;
class TypeInfo;

/// A set of watch names and their sampling. Names are taken apart once, when added, so that sampling reads
/// the values without making strings.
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
  // One watch name taken apart.
  struct Entry {
    enum class Kind { kClock, kEvent, kAudio, kTransform, kField } kind = Kind::kClock;
    std::string objectPath;  // transform and field watches
    std::string eventName;   // event watches
    std::string member;      // the transform value, the field's name or the mixer parameter
    const TypeInfo* type = nullptr;
    const FieldInfo* field = nullptr;
  };

  static Entry Parse(const std::string& name);

  std::vector<std::string> names_;
  std::vector<Entry> entries_;  // parallel to names_
};

}  // namespace engine
