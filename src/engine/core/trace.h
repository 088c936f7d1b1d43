// The run's trace: JSON lines of game events and watched values, each stamped with frame, real and game time.
// Components emit events by name; what is watched, when it is sampled and where it goes is the runner's.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/json.h"

namespace engine {

class OutputFile;
class Time;

/// Writes trace lines; when no output is set, an event only counts (when counting is on) and its payload is
/// never built. Lines are made in buffers kept from line to line.
class Trace {
 public:
  Trace();
  ~Trace();
  Trace(const Trace&) = delete;
  Trace& operator=(const Trace&) = delete;

  /// Sends lines to `out` (null: write nothing).
  void SetOutput(std::ostream* out) { out_ = out; }
  /// Sends lines to a run's output file (null: write nothing); a write that fails shows in the file's Error()
  /// and the lines after it are dropped.
  void SetOutputFile(OutputFile* file) { file_ = file; }
  /// Keeps a count of events by name even without an output (for summaries).
  void SetCounting(bool on) { counting_ = on; }
  void SetClock(const Time* time) { time_ = time; }
  /// True when lines are written: only then is an event's payload built.
  bool Active() const { return out_ != nullptr || file_ != nullptr; }

  /// Records the event `name`; `fill` adds its fields (any keys but frame, t, gt and ev) to the line and runs
  /// only when lines are written.
  template <class F>
  void Event(std::string_view name, F&& fill) {
    if (!Active()) {
      if (counting_) Count(name);
      return;
    }
    if (filling_) {
      // An event raised while another's payload is being filled: it cannot share the kept payload.
      Json own = Json::object();
      fill(own);
      Emit(name, own);
      return;
    }
    filling_ = true;
    Json& payload = StartPayload();
    fill(payload);
    filling_ = false;
    Emit(name, payload);
  }
  /// Records an event without fields.
  void Event(std::string_view name) {
    Event(name, [](Json&) {});
  }
  /// Writes one watched value.
  void Watch(std::string_view name, const Json& value);
  /// Writes one watched vector as an array of its numbers (each as FloatJson spells it).
  void Watch(std::string_view name, const float* values, int count);

  /// How many times each event has been raised while the trace was written or counting.
  std::map<std::string, uint64_t, std::less<>> Counts() const;

  /// A time value as written: rounded to microseconds so sums of deltas read cleanly.
  static double Stamp(double seconds);

 private:
  struct Lines;  // the line buffer and the JSON serializer that writes into it

  void Count(std::string_view name);
  Json& StartPayload();
  void Emit(std::string_view name, const Json& payload);
  void Header();
  void Quoted(std::string_view text);
  void Key(std::string_view key);
  void Finish();

  std::ostream* out_ = nullptr;
  OutputFile* file_ = nullptr;
  bool counting_ = false;
  bool filling_ = false;
  const Time* time_ = nullptr;
  // Counts by name, sorted, the names kept in a block made once: counting a name seen for the first time in
  // the middle of play allocates nothing.
  struct Counted {
    std::string_view name;
    uint64_t count;
  };
  std::vector<Counted> counts_;
  std::unique_ptr<char[]> names_;
  std::size_t namesUsed_ = 0;
  std::vector<std::unique_ptr<char[]>> moreNames_;  // names past the block's room
  Json payload_ = Json::object();
  std::unique_ptr<Lines> lines_;
};

}  // namespace engine
