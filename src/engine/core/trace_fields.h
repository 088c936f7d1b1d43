// The fields of one trace line, written straight into the line's kept text as an event's fill sets them, and
// the line itself. Which fields an event has is its raiser's; stamping, counting and output are the trace's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/json.h"
#include "engine/math/math.h"

namespace engine {

class Transform;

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

/// A trace line being written, kept from line to line by the trace: its text, the parser library's own
/// serializer (which writes every value exactly as Json::dump() would, without the new string dump() returns)
/// writing into it, room to spell a path in, and where each field's key and value sit, for a key set twice.
struct TraceLine {
  /// Takes room for the longest lines and paths a level writes, once: the first of them allocates nothing.
  TraceLine();
  TraceLine(const TraceLine&) = delete;
  TraceLine& operator=(const TraceLine&) = delete;

  /// Writes `value` as Json::dump() would.
  void Value(const Json& value) { serializer.dump(value, false, false, 0); }

  /// A field as written: `"key"` from keyBegin to keyEnd, then ':' and the value up to valueEnd.
  struct Placed {
    std::size_t keyBegin;
    std::size_t keyEnd;
    std::size_t valueEnd;
  };

  std::string text;
  nlohmann::detail::serializer<Json> serializer;
  std::string path;
  std::vector<Placed> fields;
  std::size_t again = 0;       ///< the field whose key the one being written repeats, or none (-1)
  std::size_t againValue = 0;  ///< where that repeat's new value begins
};

/// One JSON value being written straight into a trace line, spelled exactly as Json::dump() would spell the
/// same value: `Put(value)` takes bools, integers, floating-point numbers (as Json would store them),
/// strings, null, FloatJson values and any other Json, Vec2 and Vec3 (each number as FloatJson spells it, as
/// Vec3Json writes them), a std::optional of those (null when empty), TracePath and TraceList; lists and
/// objects of any of them are built element by element.
class TraceValue {
 public:
  explicit TraceValue(TraceLine& line) : line_(line) {}

  /// Writes `value` (one of the kinds above).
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
      Null();
    } else if constexpr (std::is_same_v<T, Json>) {
      PutJson(value);
    } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
      PutString(value);
    } else if constexpr (std::is_same_v<T, Vec2>) {
      Floats(&value.x, 2);
    } else if constexpr (std::is_same_v<T, Vec3>) {
      Floats(&value.x, 3);
    } else if constexpr (std::is_same_v<T, TracePath>) {
      PutPath(value.transform);
    } else if constexpr (IsOptional<T>::value) {
      if (value) {
        Put(*value);
      } else {
        Null();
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
                    "a trace value is a number, bool, string, null, Json, vector, "
                    "an optional of those, TracePath or TraceList");
    }
  }
  /// Writes a float as FloatJson spells it (null when it is not finite).
  void Float(float value);
  /// Writes `count` floats as a list, each as FloatJson spells it.
  void Floats(const float* values, int count);
  void Null();

  /// A list: BeginList, then NextInList before each element's value, then EndList.
  void BeginList();
  void NextInList();
  void EndList();
  /// An object: BeginObject, then Key before each key's value, then EndObject. Keys are written in the order
  /// given, as an ordered Json object keeps them.
  void BeginObject();
  void Key(std::string_view key);
  void EndObject();

 private:
  friend class Trace;
  friend class TraceFields;

  template <class T>
  struct IsOptional : std::false_type {};
  template <class T>
  struct IsOptional<std::optional<T>> : std::true_type {};
  template <class T>
  struct IsList : std::false_type {};
  template <class R, class E>
  struct IsList<TraceList<R, E>> : std::true_type {};

  void PutBool(bool value);
  void PutSigned(int64_t value);
  void PutUnsigned(uint64_t value);
  void PutDouble(double value);
  void PutJson(const Json& value);
  void PutString(std::string_view text);
  void PutPath(const Transform* transform);

  TraceLine& line_;
};

/// The fields of the trace line being written, written straight into the line as they are set:
/// `f["key"] = value` takes whatever TraceValue::Put takes. Keys keep the order they are first set in; a key
/// set again keeps its place and takes the new value.
class TraceFields {
 public:
  /// One key of the line; its value is written when it is assigned.
  class Field {
   public:
    template <class T>
    Field& operator=(const T& value) {
      fields_.BeginField(key_);
      TraceValue(fields_.line_).Put(value);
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

  void BeginField(std::string_view key);
  void EndField();

  TraceLine& line_;
};

}  // namespace engine
