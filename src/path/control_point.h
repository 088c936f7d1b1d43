// The marker on a path point's handle objects; it only shows the handle in the level overlay.
// Where a handle sits and what it shapes belong to the path point that references it.
#pragma once

#include "engine/core/component.h"

namespace railshot::BSPath {

/// Marks a handle object of a path point.
class ControlPoint : public engine::Component {
 public:
  /// Overlay: a yellow line from the handle to its point and a sphere on the handle.
  void DrawGizmos(engine::DebugDraw& draw) const override;

  static constexpr float kGizmoRadius = 0.3f;
};

}  // namespace railshot::BSPath
