// The run's trace: JSON lines of game events and watched values, each stamped with frame, real and game time.
// Components emit events by name; what is watched, when it is sampled and where it goes is the runner's.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/json.h"
#include "engine/core/trace_fields.h"

namespace engine {

class OutputFile;
class Time;

/// Writes trace lines; when no output is set, an event only counts (when counting is on) and its fields are
/// never written. Lines are made in buffers kept from line to line.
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
  /// True when lines are written: only then are an event's fields written.
  bool Active() const { return out_ != nullptr || file_ != nullptr; }

  /// Records the event `name`; `fill` sets its fields (any keys but frame, t, gt and ev) and runs only when
  /// lines are written. A fill taking TraceFields& (or auto&) writes them straight into the line; one taking
  /// Json& builds them as a Json object first, which allocates for anything but numbers under short keys.
  /// An event raised while another's fields are set is written first, on its own line.
  template <class F>
  void Event(std::string_view name, F&& fill) {
    if (!Active()) {
      if (counting_) Count(name);
      return;
    }
    if constexpr (std::is_invocable_v<F&, TraceFields&>) {
      TraceLine& line = BeginEvent(name);
      TraceFields fields(line);
      const Nesting nested(depth_);
      fill(fields);
      Finish(line);
    } else {
      static_assert(std::is_invocable_v<F&, Json&>, "an event's fill takes TraceFields& or Json&");
      if (payloadInUse_) {
        Json own = Json::object();
        fill(own);
        Event(name, [&](TraceFields& f) { f.Merge(own); });
        return;
      }
      payloadInUse_ = true;
      Json& payload = StartPayload();
      fill(payload);
      payloadInUse_ = false;
      Event(name, [&](TraceFields& f) { f.Merge(payload); });
    }
  }
  /// Records an event without fields.
  void Event(std::string_view name) {
    Event(name, [](TraceFields&) {});
  }
  /// Writes one watched value.
  void Watch(std::string_view name, const Json& value);
  /// Writes one watched vector as an array of its numbers (each as FloatJson spells it).
  void Watch(std::string_view name, const float* values, int count);
  /// Writes one watched value that `write` writes straight into the line (it takes TraceValue& and writes
  /// exactly one value), without building it as a Json first.
  template <class F>
  requires std::is_invocable_v<F&, TraceValue&>
  void Watch(std::string_view name, F&& write) {
    if (!Active()) return;
    TraceLine& line = BeginWatch(name);
    TraceValue value(line);
    const Nesting nested(depth_);
    write(value);
    Finish(line);
  }

  /// How many times each event has been raised while the trace was written or counting.
  std::map<std::string, uint64_t, std::less<>> Counts() const;

  /// A time value as written: rounded to microseconds so sums of deltas read cleanly.
  static double Stamp(double seconds);

 private:
  // Counts the lines being written (a fill may raise another event) for as long as a fill runs.
  struct Nesting {
    explicit Nesting(int& depth) : depth_(depth) { ++depth_; }
    ~Nesting() { --depth_; }
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;
    int& depth_;
  };

  void Count(std::string_view name);
  Json& StartPayload();
  /// The line of the current depth, begun with the stamps and `"ev":name`.
  TraceLine& BeginEvent(std::string_view name);
  /// The line of the current depth, begun with the stamps.
  TraceLine& BeginLine();
  /// The line of the current depth, begun with the stamps and `"watch":name,"v":`.
  TraceLine& BeginWatch(std::string_view name);
  void Finish(TraceLine& line);

  std::ostream* out_ = nullptr;
  OutputFile* file_ = nullptr;
  bool counting_ = false;
  bool payloadInUse_ = false;
  int depth_ = 0;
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
  // One line per depth of events raised inside fills, each kept from line to line.
  std::vector<std::unique_ptr<TraceLine>> lines_;
};

}  // namespace engine
