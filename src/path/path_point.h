// One point of a path: its two handles, how its outgoing stretch is sampled, and those samples.
// Collecting the points into one polyline and answering queries on it is the path's job.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/json.h"
#include "engine/math/math.h"
#include "engine/scene/registry.h"

namespace railshot {

class Path;

/// A point of a path; the stretch to the next point is a cubic Bezier curve through its handles.
class PathPoint : public engine::Component {
 public:
  /// How the outgoing stretch is sampled, and how the handle placement treats a handle.
  enum class PointType { flat = 0, smooth = 1 };
  friend std::span<const engine::EnumEntry> EnumEntries(PointType) {
    static constexpr engine::EnumEntry kEntries[] = {{"flat", 0}, {"smooth", 1}};
    return kEntries;
  }

  /// One sample of the outgoing stretch.
  struct Segment {
    float t = 0;                     ///< curve parameter, in (0, 1]
    engine::Vec3 position{0, 0, 0};  ///< world position of the curve at t
    friend engine::Json ToJson(const Segment& s);
    friend void WriteTrace(engine::TraceValue& out, const Segment& s);
    friend std::string RecordName(const Segment&) { return "PathPoint.Segment"; }
  };

  static void Declare(engine::TypeBuilder<PathPoint>& t);

  /// When created: finds the path on this object or its nearest ancestor.
  void Awake() override;

  /// Links the point to its neighbours and samples its outgoing stretch (none for the last point).
  void UpdatePoint(PathPoint* prev, PathPoint* next);
  /// Recomputes the samples' positions from their stored t, from where the point and its handles are now.
  void UpdateSegmentsPosition();
  /// Sets the path distance of the point's first sample.
  void SetDistance(float distance) { _distance = distance; }
  /// Lays both handles along the curve's tangent (an editing aid: the game never calls it).
  void ResetControlPoints();

  /// The path this point belongs to.
  railshot::Path* Path() const { return path.Get(); }
  /// The point's world position.
  engine::Vec3 Position() const;
  /// World position of the previous handle.
  engine::Vec3 PrevControlPoint() const;
  /// World position of the next handle.
  engine::Vec3 NextControlPoint() const;
  /// The next point of the path, or null for the last.
  PathPoint* NextPoint() const { return nextPoint.Get(); }
  /// A new list of the sample positions, in order.
  std::vector<engine::Vec3> Segments() const;
  /// Path distance of the point's first sample (not of the point itself); 0 for the last point.
  float Distance() const { return _distance; }
  /// Length of the outgoing polyline; 0 for the last point.
  float TotalDistance() const { return totalDistance; }

  /// The default step of the curve parameter between samples of a smooth stretch.
  static constexpr float kDefaultPathSmooth = 0.003f;

  // Scene data.
  engine::Ref<engine::Transform> nextControlPoint;
  engine::Ref<engine::Transform> prevControlPoint;
  float pathSmooth = kDefaultPathSmooth;
  PointType nextPointType = PointType::flat;
  PointType prevPointType = PointType::flat;

  // Built with the path.
  std::vector<Segment> segments;
  float _distance = 0;
  float totalDistance = 0;
  engine::Ref<PathPoint> prevPoint;
  engine::Ref<PathPoint> nextPoint;
  engine::Ref<railshot::Path> path;

 private:
  /// The outgoing curve at t, from the current placement of the point, its handle and the next point.
  engine::Vec3 GetPoint(float t) const;
  void ResetPrevControlPoint();
  void ResetNextControlPoint();
  void FixControlPointsDirection();
};

}  // namespace railshot
