// How field constraints read in the field dump and in load errors, and the test of a number against a bound.
// Which fields carry which constraints is each component's declaration; when they run is the loader's.
#include "engine/scene/constraints.h"

#include <fmt/format.h>

#include <cmath>

#include "engine/core/json.h"

namespace engine {

// Words the limits and tests one number at a time; the TestConstraint template breaks lists and
// vectors down into the single numbers given to TestNumber. An empty string means the value
// passed, and any other result is the end of a sentence that the caller begins. Describe,
// TestNumber and the double form of ShowNumber share FormatLimit, so a bound is spelled the same
// in the field dump and in errors.
std::string FormatLimit(double value) {
  // The size test comes first because converting a huge or infinite double to long long is
  // undefined. 360.0 prints as "360" and 0.5 as "0.5".
  if (std::abs(value) < 1e15 && value == std::floor(value))
    return fmt::format("{}", static_cast<long long>(value));
  return fmt::format("{}", value);
}

std::string FieldConstraint::Describe() const {
  switch (kind) {
    case Kind::Required:
      return "required";
    case Kind::Min:
      return ">= " + FormatLimit(value);
    case Kind::Max:
      return "<= " + FormatLimit(value);
    case Kind::Above:
      return "> " + FormatLimit(value);
    case Kind::Below:
      return "< " + FormatLimit(value);
  }
  return {};
}

const char* FieldConstraint::KindName() const {
  switch (kind) {
    case Kind::Required:
      return "required";
    case Kind::Min:
      return "min";
    case Kind::Max:
      return "max";
    case Kind::Above:
      return "above";
    case Kind::Below:
      return "below";
  }
  return "";
}

namespace detail {

std::string TestNumber(double value, const std::string& shown, const FieldConstraint& k) {
  const std::string limit = FormatLimit(k.value);
  switch (k.kind) {
    case FieldConstraint::Kind::Min:
      // Each case asks whether the value passes, not whether it fails, so a NaN is reported under
      // every bound. With Above 0, a value of 0 gives "must be greater than 0, got 0".
      if (value >= k.value) return {};
      return "must be at least " + limit + ", got " + shown;
    case FieldConstraint::Kind::Max:
      if (value <= k.value) return {};
      return "must be at most " + limit + ", got " + shown;
    case FieldConstraint::Kind::Above:
      if (value > k.value) return {};
      return "must be greater than " + limit + ", got " + shown;
    case FieldConstraint::Kind::Below:
      if (value < k.value) return {};
      return "must be less than " + limit + ", got " + shown;
    case FieldConstraint::Kind::Required:
      // Required has no bound to compare with; an unset reference gets its message from
      // UnsetMessage.
      break;
  }
  return {};
}

std::string UnsetMessage(const FieldConstraint& k) {
  std::string s = "is required and not set";
  if (!k.why.empty()) s += " (" + k.why + ")";
  return s;
}

// Floats go through FloatJson, as the field traits' Get does, so a message shows the value as the
// field dump would.
std::string ShowNumber(float v) { return FloatJson(v).dump(); }
std::string ShowNumber(double v) { return FormatLimit(v); }
std::string ShowNumber(int v) { return std::to_string(v); }

}  // namespace detail

}  // namespace engine
