// The run's trace: JSON lines of game events and watched values, each stamped with frame, real and game time.
// Components emit events by name; what is watched, when it is sampled and where it goes is the runner's.
#pragma once

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <string_view>

#include "engine/core/json.h"

namespace engine {

class OutputFile;
class Time;

/// Writes trace lines; when no output is set, events cost one test and are only counted.
class Trace {
 public:
  /// Sends lines to `out` (null: write nothing).
  void SetOutput(std::ostream* out) { out_ = out; }
  /// Sends lines to a run's output file (null: write nothing); a write that fails shows in the file's Error()
  /// and the lines after it are dropped.
  void SetOutputFile(OutputFile* file) { file_ = file; }
  /// Keeps a count of events by name even without an output (for summaries).
  void SetCounting(bool on) { counting_ = on; }
  void SetClock(const Time* time) { time_ = time; }
  /// True when events are written or counted: only then is the payload built.
  bool Active() const { return out_ != nullptr || file_ != nullptr || counting_; }

  /// Records the event `name`; `fill` adds its fields to the line and runs only when the trace is active.
  template <class F>
  void Event(std::string_view name, F&& fill) {
    if (!Active()) return;
    Json line = Header();
    line["ev"] = name;
    fill(line);
    Emit(name, line);
  }
  /// Records an event without fields.
  void Event(std::string_view name) {
    Event(name, [](Json&) {});
  }
  /// Writes one watched value.
  void Watch(std::string_view name, const Json& value);

  /// How many times each event has been raised while the trace was active.
  const std::map<std::string, uint64_t, std::less<>>& Counts() const { return counts_; }

  /// A time value as written: rounded to microseconds so sums of deltas read cleanly.
  static double Stamp(double seconds);

 private:
  Json Header() const;
  void Emit(std::string_view name, const Json& line);
  void Write(const Json& line);

  std::ostream* out_ = nullptr;
  OutputFile* file_ = nullptr;
  bool counting_ = false;
  const Time* time_ = nullptr;
  std::map<std::string, uint64_t, std::less<>> counts_;
};

}  // namespace engine
