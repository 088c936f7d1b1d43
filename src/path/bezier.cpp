// Cubic Bezier evaluation in the Bernstein form, so the end points come out exact.
// Sampling a path and smoothing its drawing are left to their callers.
#include "path/bezier.h"

namespace railshot {

using engine::Vec3;

Vec3 Bezier::GetPoint(Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, float t) {
  t = engine::Clamp01(t);
  const float u = 1.0f - t;
  // Every weight but one is exactly zero at either end, which keeps the last sample on the next point.
  return u * u * u * p0 + 3.0f * u * u * t * p1 + 3.0f * u * t * t * p2 + t * t * t * p3;
}

Vec3 Bezier::GetDirection(Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, float t) {
  t = engine::Clamp01(t);
  const float u = 1.0f - t;
  return 3.0f * u * u * (p1 - p0) + 6.0f * u * t * (p2 - p1) + 3.0f * t * t * (p3 - p2);
}

}  // namespace railshot
