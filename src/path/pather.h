// The interface through which a path answers an object travelling along it and keeps its search state.
// Movers implement it; the path's position query reads and advances it.
#pragma once

namespace railshot {

class PathPoint;

/// An object moving along a path: where its search stands, and what it hears when it passes points.
class IPather {
 public:
  virtual ~IPather() = default;

  /// Index of the path point whose outgoing stretch the object is on.
  virtual int CurControlPoint() const = 0;
  /// Index of the polyline entry at which the object's current piece starts.
  virtual int CurSegmentPoint() const = 0;
  /// Moves the current piece; only the path's position query calls it.
  virtual void SetCurSegmentPoint(int index) = 0;
  /// Called from the position query when the object has entered the stretch of point `id`.
  virtual void ChangePathPoint(int id, PathPoint* point, PathPoint* nextPoint) = 0;
  /// Called from the position query when the object has reached the end of the path.
  virtual void OnEndPath() = 0;
};

}  // namespace railshot
