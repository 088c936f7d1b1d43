// The run's trace: JSON lines of game events and watched values, each stamped with frame, real and game time.
// Components emit events by name; what is watched, when it is sampled and where it goes is the runner's.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/json.h"
#include "engine/math/math.h"

namespace engine {

class OutputFile;
class Time;
class Transform;
struct TraceLine;

/// An object's path as traces name it ("/Bullet#17"), written without building the string; null for none.
struct TracePath {
  explicit TracePath(const Transform& t) : transform(&t) {}
  explicit TracePath(const Transform* t) : transform(t) {}
  const Transform* transform;
};

/// A JSON array of `each(element)` for every element of `range`, written without building it; `each` returns
/// anything a trace field takes.
template <class Range, class Each>
struct TraceList {
  TraceList(const Range& r, Each e) : range(r), each(std::move(e)) {}
  const Range& range;
  Each each;
};

/// The fields of the trace line being written, written straight into the line as they are set:
/// `f["key"] = value` takes bools, integers, floating-point numbers (as Json would store them), strings,
/// null, FloatJson values and any other Json, Vec2 and Vec3 (each number as FloatJson spells it, as Vec3Json
/// writes them), a std::optional of those (null when empty), TracePath and TraceList. Keys keep the order
/// they are first set in; a key set again keeps its place and takes the new value.
class TraceFields {
 public:
  /// One key of the line; its value is written when it is assigned.
  class Field {
   public:
    template <class T>
    Field& operator=(const T& value) {
      fields_.BeginField(key_);
      fields_.Put(value);
      fields_.EndField();
      return *this;
    }

   private:
    friend class TraceFields;
    Field(TraceFields& fields, std::string_view key) : fields_(fields), key_(key) {}
    TraceFields& fields_;
    std::string_view key_;
  };

  /// The field `key`; nothing is written until it is assigned.
  [[nodiscard]] Field operator[](std::string_view key) { return Field(*this, key); }
  /// Writes every key of a Json object as a field (anything else adds nothing).
  void Merge(const Json& object);

 private:
  friend class Trace;
  explicit TraceFields(TraceLine& line) : line_(line) {}

  template <class T>
  void Put(const T& value) {
    if constexpr (std::is_same_v<T, bool>) {
      PutBool(value);
    } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
      PutSigned(value);
    } else if constexpr (std::is_integral_v<T>) {
      PutUnsigned(value);
    } else if constexpr (std::is_floating_point_v<T>) {
      PutDouble(static_cast<double>(value));
    } else if constexpr (std::is_same_v<T, std::nullptr_t>) {
      PutNull();
    } else if constexpr (std::is_same_v<T, Json>) {
      PutJson(value);
    } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
      PutString(value);
    } else if constexpr (std::is_same_v<T, Vec2>) {
      PutFloats(&value.x, 2);
    } else if constexpr (std::is_same_v<T, Vec3>) {
      PutFloats(&value.x, 3);
    } else if constexpr (std::is_same_v<T, TracePath>) {
      PutPath(value.transform);
    } else if constexpr (IsOptional<T>::value) {
      if (value) {
        Put(*value);
      } else {
        PutNull();
      }
    } else if constexpr (IsList<T>::value) {
      BeginList();
      for (const auto& element : value.range) {
        NextInList();
        Put(value.each(element));
      }
      EndList();
    } else {
      static_assert(sizeof(T) == 0,
                    "a trace field takes numbers, bools, strings, null, Json, vectors, "
                    "an optional of those, TracePath and TraceList");
    }
  }

  template <class T>
  struct IsOptional : std::false_type {};
  template <class T>
  struct IsOptional<std::optional<T>> : std::true_type {};
  template <class T>
  struct IsList : std::false_type {};
  template <class R, class E>
  struct IsList<TraceList<R, E>> : std::true_type {};

  void BeginField(std::string_view key);
  void EndField();
  void PutBool(bool value);
  void PutSigned(int64_t value);
  void PutUnsigned(uint64_t value);
  void PutDouble(double value);
  void PutNull();
  void PutJson(const Json& value);
  void PutString(std::string_view text);
  void PutFloats(const float* values, int count);
  void PutPath(const Transform* transform);
  void BeginList();
  void NextInList();
  void EndList();

  TraceLine& line_;
};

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
