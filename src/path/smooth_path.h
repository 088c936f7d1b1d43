// An editing aid beside a path: draws a smoothed curve through the path's polyline in the level overlay.
// Nothing in play follows that curve; movers use the polyline itself.
#pragma once

#include <limits>

#include "engine/core/component.h"
#include "engine/math/math.h"
#include "engine/scene/registry.h"

namespace railshot {

/// Draws the path's polyline as a chain of Bezier pieces with averaged tangents.
class SmoothPath : public engine::Component {
 public:
  static void Declare(engine::TypeBuilder<SmoothPath>& t);

  /// Overlay: the smoothed curve in green, 20 lines per piece, when `_drawSmoothPath` is set.
  void DrawGizmos(engine::DebugDraw& draw) const override;

  /// Halfway blend of the unit directions p1→p2 and p2→p3 (reversed when `inverse`); not renormalised.
  static engine::Vec3 MiddleDirection(engine::Vec3 p1, engine::Vec3 p2, engine::Vec3 p3, bool inverse);
  /// The smoothed piece from p1 to p2 at `time`; `forward` receives the curve's derivative there.
  static engine::Vec3 SmoothPosition(engine::Vec3 prev, engine::Vec3 p1, engine::Vec3 p2, engine::Vec3 next,
                                     float time, engine::Vec3& forward);
  /// The derivative of the smoothed piece from p1 to p2 at `time`.
  static engine::Vec3 SmoothForward(engine::Vec3 prev, engine::Vec3 p1, engine::Vec3 p2, engine::Vec3 next,
                                    float time);

  /// Stands for a neighbour that is not there (the first piece's prev, the last piece's next).
  static constexpr engine::Vec3 kMissing{std::numeric_limits<float>::infinity(),
                                         std::numeric_limits<float>::infinity(),
                                         std::numeric_limits<float>::infinity()};
  /// Lines drawn per piece of the polyline.
  static constexpr int kStepsPerPiece = 20;

  // Scene data.
  bool _drawSmoothPath = false;
};

}  // namespace railshot
