// What a declared field's value must satisfy and which scene-wide objects a component's hooks reach: the
// declarations, their descriptions and the tests of built values. The registry keeps them; the loader runs
// them.
#pragma once

#include <functional>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/math/math.h"

namespace engine {

class Component;

/// Every number that scene data gives (fields, positions, rotations, scales, curve keys, colours) lies within
/// ± this, so that the arithmetic the game does on it (squares of distances, sums along a path, products of
/// nested scales) stays far from float overflow.
inline constexpr double kMaxSceneNumber = 1e6;
/// The world position of every object a scene file places lies within ± this on each axis, and every axis of
/// its world scale within ± this.
inline constexpr double kMaxWorldCoordinate = 1e6;
/// The world scale of the parent of an object whose component writes its world position: every axis at least
/// this in size, so the parent's placement can be undone.
inline constexpr float kMinParentScale = 1e-6f;

/// One limit on a field: a reference that must be set, or a bound on a number (on every axis of a vector and
/// every element of a list).
struct FieldConstraint {
  enum class Kind { Required, Min, Max, Above, Below };
  Kind kind = Kind::Required;
  double value = 0;  ///< the bound, for the number kinds
  std::string why;   ///< for Required: what the component does with the reference, shown in the message

  /// "required", ">= 0", "> 0", "<= 1" or "< 360", as the field dump prints it.
  std::string Describe() const;
  /// The kind as the JSON field dump names it: "required", "min", "max", "above" or "below".
  const char* KindName() const;
};

/// A component type that must be present, on an active object, in any scene holding a component that declares
/// the need (the level's game flow, its camera rig).
struct SceneNeed {
  const std::type_info* cppType = nullptr;  ///< the C++ class, registered under its scene name
  std::string why;                          ///< what the component's hooks do with it
  /// When set, the need applies only to components for which this returns true.
  std::function<bool(const Component&)> when;
};

/// A number as messages show it: integers without a fraction, others in the shortest form that reads back.
std::string FormatLimit(double value);

namespace detail {

template <class M>
struct IsList : std::false_type {};
template <class E>
struct IsList<std::vector<E>> : std::true_type {};

/// Fields that a bound can apply to: numbers, 2- and 3-vectors (each axis), and lists of those.
template <class M>
constexpr bool NumericField() {
  if constexpr (IsList<M>::value) {
    return NumericField<typename M::value_type>();
  } else {
    return (std::is_arithmetic_v<M> && !std::is_same_v<M, bool>) || std::is_same_v<M, Vec2> ||
           std::is_same_v<M, Vec3>;
  }
}

/// Fields that can be left unset: references to objects, components, templates and assets, and lists of them.
template <class M>
constexpr bool ReferenceField() {
  if constexpr (IsList<M>::value) {
    return ReferenceField<typename M::value_type>();
  } else {
    return !std::is_arithmetic_v<M> && requires(const M& m) { static_cast<bool>(m); };
  }
}

/// The problem with a number under one bound, or an empty string. `shown` is the value as the file wrote it.
std::string TestNumber(double value, const std::string& shown, const FieldConstraint& k);
/// The message for an unset reference.
std::string UnsetMessage(const FieldConstraint& k);

std::string ShowNumber(float v);
std::string ShowNumber(double v);
std::string ShowNumber(int v);

/// The problem with a field value under one constraint, or an empty string.
template <class M>
std::string TestConstraint(const M& v, const FieldConstraint& k) {
  if constexpr (IsList<M>::value) {
    for (std::size_t i = 0; i < v.size(); ++i) {
      std::string problem = TestConstraint(v[i], k);
      if (!problem.empty()) return "entry " + std::to_string(i) + ": " + problem;
    }
    return {};
  } else if constexpr (std::is_same_v<M, Vec2> || std::is_same_v<M, Vec3>) {
    static const char* const kAxes[] = {"x", "y", "z"};
    for (int i = 0; i < M::length(); ++i) {
      std::string problem = TestNumber(v[i], ShowNumber(v[i]), k);
      if (!problem.empty()) return std::string(kAxes[i]) + " " + problem;
    }
    return {};
  } else if constexpr (std::is_arithmetic_v<M>) {
    return TestNumber(static_cast<double>(v), ShowNumber(v), k);
  } else {
    return static_cast<bool>(v) ? std::string() : UnsetMessage(k);
  }
}

}  // namespace detail

}  // namespace engine
