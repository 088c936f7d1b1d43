// A change to the run placed on a path point: a new target speed and a new way for the camera to look.
// It is data only; the character applies it and the camera interprets the camera settings.
#pragma once

#include <span>

#include "engine/core/component.h"
#include "engine/core/transform.h"
#include "engine/scene/registry.h"

namespace railshot {

/// When a trigger fires.
enum class PathTriggerStart { Default = 0, OnEndAction = 1 };
/// How the camera looks while it follows the running character.
enum class CameraDirection { doNotChange = 0, forward = 1, lookAtPoint = 2 };
/// Which world axes of the direction towards the look point the camera uses.
enum class CameraLookAxis { XYZ = 0, XY = 1, XZ = 2, YZ = 3, X = 4, Y = 5, Z = 6 };

inline std::span<const engine::EnumEntry> EnumEntries(PathTriggerStart) {
  static constexpr engine::EnumEntry kEntries[] = {{"Default", 0}, {"OnEndAction", 1}};
  return kEntries;
}
inline std::span<const engine::EnumEntry> EnumEntries(CameraDirection) {
  static constexpr engine::EnumEntry kEntries[] = {{"doNotChange", 0}, {"forward", 1}, {"lookAtPoint", 2}};
  return kEntries;
}
inline std::span<const engine::EnumEntry> EnumEntries(CameraLookAxis) {
  static constexpr engine::EnumEntry kEntries[] = {{"XYZ", 0}, {"XY", 1}, {"XZ", 2}, {"YZ", 3},
                                                   {"X", 4},   {"Y", 5},  {"Z", 6}};
  return kEntries;
}

/// Settings that change the run when the character reaches a point or the point's encounter ends.
class PathTrigger : public engine::Component {
 public:
  static void Declare(engine::TypeBuilder<PathTrigger>& t);

  /// When the trigger fires.
  PathTriggerStart TriggerStart() const { return _triggerStart; }
  /// True when firing sets a new target speed for the character's mover.
  bool ChangeSpeed() const { return _changeSpeed; }
  /// That target speed, units per second.
  float NewSpeed() const { return _newSpeed; }
  /// The camera change on firing.
  railshot::CameraDirection CameraDirection() const { return _cameraDirection; }
  /// The axes used when looking at the point.
  railshot::CameraLookAxis CameraLookAxis() const { return _cameraLookAxis; }
  /// The point looked at, or null.
  engine::Transform* CameraLookPoint() const { return _cameraLookPoint.Get(); }

  // Scene data.
  PathTriggerStart _triggerStart = PathTriggerStart::Default;
  bool _changeSpeed = false;
  float _newSpeed = 8;
  railshot::CameraDirection _cameraDirection = railshot::CameraDirection::doNotChange;
  railshot::CameraLookAxis _cameraLookAxis = railshot::CameraLookAxis::XYZ;
  engine::Ref<engine::Transform> _cameraLookPoint;
};

}  // namespace railshot
