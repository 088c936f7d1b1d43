// A ribbon through the recent world positions of its object, thinning and fading as its points age on game
// time (the bullets' streaks). Turning the points into camera-facing triangles is the draw list's.
#pragma once

#include <vector>

#include "engine/render/object_renderer.h"

namespace engine {

/// Leaves a trail behind its object. Once per frame, after animation, it drops the points older than `time`
/// game seconds and, while emitting, keeps the object's world position as a new point once it has moved at
/// least `minVertexDistance` from the newest one. Drawn unlit in the blended pass: at a point of age a the
/// ribbon is lerp(startWidth, endWidth, a / time) wide and lerp(startColor, endColor, a / time) times the
/// material's colour. Ages run on game time only, so at time scale 0 the trail stands still; an object that
/// stops (a trail left behind by a bullet that hit) adds no points, and its ribbon shrinks and fades in
/// place.
class TrailRenderer : public ObjectRenderer {
 public:
  /// A kept position and the game time at which it was kept.
  struct Point {
    Vec3 position{0, 0, 0};
    double born = 0;
  };

  /// Fields time, startWidth, endWidth, minVertexDistance, startColor, endColor, emitting; the watchable
  /// pointCount; the operation Clear.
  static void Declare(TypeBuilder<TrailRenderer>& t);

  /// When enabled: starts afresh, so a trail switched off and on again does not streak from where it was.
  void OnEnable() override;
  /// After animation: ages the points and samples the object's position.
  void LateUpdate(const Frame& f) override;
  /// When drawing: one ribbon through the object's current position (while emitting) and the points.
  void Submit(DrawList& out) const override;

  /// Forgets every point.
  void Clear();
  /// The kept points, oldest first.
  const std::vector<Point>& Points() const { return points_; }
  /// How many points are kept.
  int PointCount() const { return static_cast<int>(points_.size()); }

  // Scene data.
  float time = 0.3f;               ///< game seconds a point lives
  float startWidth = 0.1f;         ///< width at the object
  float endWidth = 0;              ///< width where points expire
  float minVertexDistance = 0.1f;  ///< how far the object moves before a new point is kept
  Color startColor{1, 1, 1, 1};    ///< at the object, times the material's colour
  Color endColor{1, 1, 1, 0};      ///< where points expire, times the material's colour
  bool emitting = true;            ///< false: no new points; the kept ones age out

 private:
  std::vector<Point> points_;  // oldest first
  Vec3 head_{0, 0, 0};         // where the object was at the last sample, drawn ahead of the points
  bool hasHead_ = false;       // sampled while emitting
  Vec3 anchor_{0, 0, 0};       // the last point kept, expired or not
  bool hasAnchor_ = false;
};

}  // namespace engine
