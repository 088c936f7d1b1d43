// Cubic Bezier evaluation on four control points: the curve that each stretch of a path follows.
// Which control points make up a stretch is the path point's business.
#pragma once

#include "engine/math/math.h"

namespace railshot {

/// Stateless cubic Bezier functions; never instantiated.
class Bezier {
 public:
  Bezier() = delete;

  /// The curve point at t (clamped to [0, 1]); exactly p0 at 0 and p3 at 1.
  static engine::Vec3 GetPoint(engine::Vec3 p0, engine::Vec3 p1, engine::Vec3 p2, engine::Vec3 p3, float t);
  /// The curve's derivative at t (clamped to [0, 1]), not normalised.
  static engine::Vec3 GetDirection(engine::Vec3 p0, engine::Vec3 p1, engine::Vec3 p2, engine::Vec3 p3,
                                   float t);
};

}  // namespace railshot
