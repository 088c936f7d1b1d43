// The handle marker's overlay drawing; the handle carries no data of its own.
// Its position is read by the path point that owns it.
#include "path/control_point.h"

#include "engine/core/debug_draw.h"
#include "engine/core/transform.h"

namespace railshot::BSPath {

void ControlPoint::DrawGizmos(engine::DebugDraw& draw) const {
  draw.SetColor(engine::Color::Yellow());
  const engine::Vec3 at = transform().Position();
  // A handle left at the scene root has no point to connect to: only its sphere shows.
  if (const engine::Transform* parent = transform().Parent()) draw.DrawLine(at, parent->Position());
  draw.DrawSphere(at, kGizmoRadius);
}

}  // namespace railshot::BSPath
