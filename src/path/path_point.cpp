// Sampling a path point's outgoing Bezier stretch, re-placing the samples, and the handle placement aid.
// The path strings the samples of all its points together and gives them their distances.
#include "path/path_point.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/scene/field_traits.h"
#include "path/bezier.h"
#include "path/path.h"

namespace railshot {

using engine::Vec3;

namespace {

// Sampling adds the step to t in single precision: a step that cannot move t off 0.5 (where the spacing
// of floats is as coarse as anywhere below 1) would stall short of the next point and never finish.
bool StepReachesEnd(float step) {
  const float half = 0.5f;
  const float next = half + step;
  return next > half;
}

}  // namespace

engine::Json ToJson(const PathPoint::Segment& s) {
  return engine::Json{{"t", engine::FloatJson(s.t)}, {"position", engine::Vec3Json(s.position)}};
}

void WriteTrace(engine::TraceValue& out, const PathPoint::Segment& s) {
  out.BeginObject();
  out.Key("t");
  out.Float(s.t);
  out.Key("position");
  out.Put(s.position);
  out.EndObject();
}

void PathPoint::Declare(engine::TypeBuilder<PathPoint>& t) {
  t.RS_FIELD(nextControlPoint)
      .RS_FIELD(prevControlPoint)
      .RS_FIELD(pathSmooth)
      .RS_FIELD(nextPointType)
      .RS_FIELD(prevPointType)
      .RS_RUNTIME(segments)
      .RS_RUNTIME(_distance)
      .RS_RUNTIME(totalDistance)
      .RS_RUNTIME(prevPoint)
      .RS_RUNTIME(nextPoint)
      .RS_RUNTIME(path)
      .RS_OP(ResetControlPoints)
      .Check([](const PathPoint& p, engine::Validation& v) {
        // Only a smooth stretch steps by pathSmooth; a flat point never reads it.
        if (p.nextPointType != PointType::smooth) return;
        if (!(p.pathSmooth > 0)) {
          v.Error(p, "pathSmooth",
                  "a smooth point needs a pathSmooth step greater than 0, got " +
                      engine::FloatJson(p.pathSmooth).dump());
        } else if (!StepReachesEnd(p.pathSmooth)) {
          v.Error(p, "pathSmooth",
                  "pathSmooth " + engine::FloatJson(p.pathSmooth).dump() +
                      " is too small for sampling ever to reach the next point");
        }
      });
}

void PathPoint::Awake() { path = GetComponentInParent<railshot::Path>(); }

Vec3 PathPoint::Position() const { return transform().Position(); }
Vec3 PathPoint::PrevControlPoint() const { return prevControlPoint->Position(); }
Vec3 PathPoint::NextControlPoint() const { return nextControlPoint->Position(); }

std::vector<Vec3> PathPoint::Segments() const {
  std::vector<Vec3> positions;
  positions.reserve(segments.size());
  for (const Segment& s : segments) positions.push_back(s.position);
  return positions;
}

Vec3 PathPoint::GetPoint(float t) const {
  return Bezier::GetPoint(Position(), NextControlPoint(), nextPoint->PrevControlPoint(),
                          nextPoint->Position(), t);
}

void PathPoint::UpdatePoint(PathPoint* prev, PathPoint* next) {
  prevPoint = prev;
  nextPoint = next;
  if (!next) {
    // A point that used to have a successor may end the path after a rebuild: drop its old stretch.
    segments.clear();
    totalDistance = 0;
    _distance = 0;
    return;
  }
  segments.clear();
  const Vec3 p0 = Position();
  if (nextPointType == PointType::smooth) {
    // The four control points do not move while sampling, so they are read once.
    const Vec3 p1 = NextControlPoint();
    const Vec3 p2 = next->PrevControlPoint();
    const Vec3 p3 = next->Position();
    segments.reserve(static_cast<std::size_t>(std::min(std::ceil(1.0f / pathSmooth), 1e6f)) + 1);
    float t = 0;
    while (t < 1) {
      t = engine::Clamp01(t + pathSmooth);
      segments.push_back({t, Bezier::GetPoint(p0, p1, p2, p3, t)});
    }
  } else {
    segments.push_back({1.0f, GetPoint(1.0f)});
  }
  totalDistance = 0;
  Vec3 from = p0;
  for (const Segment& s : segments) {
    totalDistance += engine::Distance(from, s.position);
    from = s.position;
  }
}

void PathPoint::UpdateSegmentsPosition() {
  if (segments.empty()) return;
  const Vec3 p0 = Position();
  const Vec3 p1 = NextControlPoint();
  const Vec3 p2 = nextPoint->PrevControlPoint();
  const Vec3 p3 = nextPoint->Position();
  for (Segment& s : segments) s.position = Bezier::GetPoint(p0, p1, p2, p3, s.t);
}

void PathPoint::ResetControlPoints() {
  ResetPrevControlPoint();
  ResetNextControlPoint();
  FixControlPointsDirection();
}

// The handle offsets are world-space vectors written as local positions: exact while the point is neither
// rotated nor scaled, which is how points are laid out when this aid is used.
void PathPoint::ResetPrevControlPoint() {
  engine::Transform& handle = *prevControlPoint;
  if (prevPointType == PointType::flat || (prevPointType == PointType::smooth && !prevPoint)) {
    handle.gameObject().SetActive(false);
    handle.SetLocalPosition(engine::kZero);
  } else if (prevPointType == PointType::smooth) {
    handle.gameObject().SetActive(true);
    const Vec3 tangent =
        nextPoint ? Bezier::GetDirection(Position(), NextControlPoint(), nextPoint->PrevControlPoint(),
                                         nextPoint->Position(), 0.05f)
                  : Bezier::GetDirection(prevPoint->Position(), prevPoint->NextControlPoint(),
                                         PrevControlPoint(), Position(), 0.95f);
    handle.SetLocalPosition(-engine::Normalize(tangent) *
                            (engine::Distance(Position(), prevPoint->Position()) * 0.5f));
    handle.SetForward(nextControlPoint->LocalPosition());
  }
}

void PathPoint::ResetNextControlPoint() {
  engine::Transform& handle = *nextControlPoint;
  if (nextPointType == PointType::flat || (nextPointType == PointType::smooth && !nextPoint)) {
    handle.gameObject().SetActive(false);
    handle.SetLocalPosition(engine::kZero);
  } else if (nextPointType == PointType::smooth) {
    handle.gameObject().SetActive(true);
    const Vec3 tangent =
        prevPoint ? Bezier::GetDirection(prevPoint->Position(), prevPoint->NextControlPoint(),
                                         PrevControlPoint(), Position(), 0.95f)
                  : Bezier::GetDirection(Position(), NextControlPoint(), nextPoint->PrevControlPoint(),
                                         nextPoint->Position(), 0.05f);
    handle.SetLocalPosition(engine::Normalize(tangent) *
                            (engine::Distance(Position(), nextPoint->Position()) * 0.5f));
    handle.SetForward(handle.LocalPosition());
  }
}

void PathPoint::FixControlPointsDirection() {
  if (prevPointType == PointType::flat || nextPointType == PointType::flat) return;
  const Vec3 prevLocal = prevControlPoint->LocalPosition();
  const Vec3 nextLocal = nextControlPoint->LocalPosition();
  // Half of (b - a) blends the two handle directions without renormalising, so the handles end up
  // shorter unless they were already opposite.
  const Vec3 d = (engine::Normalize(nextLocal) - engine::Normalize(prevLocal)) / 2.0f;
  prevControlPoint->SetLocalPosition(-d * engine::Length(prevLocal));
  nextControlPoint->SetLocalPosition(d * engine::Length(nextLocal));
}

}  // namespace railshot
