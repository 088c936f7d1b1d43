// What an animation clip can drive on a component: named float properties ("alpha", "color.a").
// Components that clips may animate implement this; the animator finds them by type on the target object.
#pragma once

#include <string_view>

namespace engine {

/// A component whose named float properties animation clips can read and write.
class Animatable {
 public:
  virtual ~Animatable() = default;
  /// Writes a property; false when the component has no such property.
  virtual bool SetAnimatedFloat(std::string_view property, float value) = 0;
  /// Reads a property; false when the component has no such property.
  virtual bool GetAnimatedFloat(std::string_view property, float& value) const = 0;
};

}  // namespace engine
