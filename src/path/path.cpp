// Building a path's polyline from its points, following the path object when it moves, and the queries
// that movers and encounters ask. The samples themselves come from each point's own stretch.
#include "path/path.h"

#include <algorithm>
#include <limits>

#include "encounters/action.h"
#include "engine/core/debug_draw.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/scene/field_traits.h"

namespace railshot {

using engine::Vec3;

// Writes the same three keys as WriteTrace, in the same order. The direction is left out of both,
// as UpdatePieces derives it from the positions.
engine::Json ToJson(const Path::Segment& s) {
  return engine::Json{
      {"id", s.id}, {"position", engine::Vec3Json(s.position)}, {"distance", engine::FloatJson(s.distance)}};
}

void WriteTrace(engine::TraceValue& out, const Path::Segment& s) {
  out.BeginObject();
  out.Key("id");
  out.Put(s.id);
  out.Key("position");
  out.Put(s.position);
  out.Key("distance");
  out.Float(s.distance);
  out.EndObject();
}

void Path::Declare(engine::TypeBuilder<Path>& t) {
  t.RS_RUNTIME(points)
      .RS_RUNTIME(totalDistance)
      .RS_RUNTIME(segments)
      .RS_RUNTIME(_init)
      .RS_RUNTIME(lastPosition)
      .RS_OP(UpdatePath)
      .Check([](const Path& path, engine::Validation& v) {
        // Every stretch is evaluated through both handles, even a flat one, so both must be there.
        std::vector<PathPoint*> pts;
        // Gathered from the hierarchy, as UpdatePath does, because the points field is filled only
        // there.
        path.gameObject().GetComponentsInChildren(pts);
        // Written as i + 1 < size because the size is unsigned: size - 1 would wrap round for an
        // empty list. The first point needs no previous handle and the last no next one.
        for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
          const PathPoint& from = *pts[i];
          const PathPoint& to = *pts[i + 1];
          if (!from.nextControlPoint) {
            v.Error(from, "nextControlPoint",
                    "path point " + from.transform().Path() + " is followed by " + to.transform().Path() +
                        " but has no next handle (nextControlPoint)");
          }
          if (!to.prevControlPoint) {
            v.Error(to, "prevControlPoint",
                    "path point " + to.transform().Path() + " follows " + from.transform().Path() +
                        " but has no previous handle (prevControlPoint)");
          }
        }
      });
}

void Path::Awake() {
  UpdatePath();
  // Remembered after the build, so the first LateUpdate does not place the same samples again.
  lastPosition = transform().Position();
}

void Path::UpdatePath() {
  _init = true;
  std::vector<PathPoint*> found;
  gameObject().GetComponentsInChildren(found);
  points.assign(found.begin(), found.end());
  for (std::size_t i = 0; i < found.size(); ++i) {
    PathPoint* prev = i > 0 ? found[i - 1] : nullptr;
    PathPoint* next = i + 1 < found.size() ? found[i + 1] : nullptr;
    // The first point gets a null prev and the last a null next. Every point is updated before
    // CollectPoints reads the samples and lengths.
    found[i]->UpdatePoint(prev, next);
  }
  // CollectPoints reads points[0], so it must not run without points.
  if (!found.empty()) CollectPoints();
}

void Path::CollectPoints() {
  // Rebuilding (after points were added or switched off) starts the length again rather than adding to it.
  totalDistance = 0;
  segments.clear();
  // Per point: the polyline index of its first sample, -1 for one without samples (the last point).
  std::vector<int> firstEntry(points.size(), -1);
  const Vec3 start = points[0]->Position();
  segments.push_back({0, start, 0});
  float sum = 0;
  Vec3 prev = start;
  for (std::size_t i = 0; i < points.size(); ++i) {
    PathPoint& point = *points[i];
    totalDistance += point.totalDistance;
    for (std::size_t j = 0; j < point.segments.size(); ++j) {
      const Vec3 at = point.segments[j].position;
      // Measured from the previous sample, also across the join between two points. A start at
      // (0,0,0) with samples at (3,0,0) and (3,4,0) gives distances 0, 3 and 7.
      sum += engine::Distance(prev, at);
      segments.push_back({static_cast<int>(i), at, sum});
      prev = at;
      if (j == 0) {
        firstEntry[i] = static_cast<int>(segments.size()) - 1;
        // GetClosestAction compares against this distance, so it must be on the same scale as the
        // entries.
        point.SetDistance(sum);
      }
    }
  }
  UpdatePieces();
  distances_.clear();
  distances_.reserve(segments.size() + kPadding);
  for (const Segment& s : segments) distances_.push_back(s.distance);
  distances_.insert(distances_.end(), kPadding, std::numeric_limits<float>::infinity());
  // NaN marks "nothing follows", since 0 is a valid distance. With a next start of 7, a mover at 5
  // has 2 left.
  nextStarts_.assign(points.size(), std::numeric_limits<float>::quiet_NaN());
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    if (firstEntry[i + 1] >= 0)
      nextStarts_[i] = segments[static_cast<std::size_t>(firstEntry[i + 1])].distance;
  }
}

// Piece k runs from entry k - 1 to entry k: with distances 0, 3 and 7, piece 2 starts at 3. Piece
// 0 starts at its own entry and has no length. Directions come first because the records copy
// them.
void Path::UpdatePieces() {
  for (std::size_t k = 1; k < segments.size(); ++k)
    segments[k].direction = engine::Normalize(segments[k].position - segments[k - 1].position);
  pieces_.resize(segments.size());
  for (std::size_t k = 0; k < segments.size(); ++k) {
    const Segment& from = segments[k == 0 ? 0 : k - 1];
    pieces_[k] = {from.position, from.distance, segments[k].direction, segments[k].id};
  }
}

void Path::LateUpdate(const engine::Frame&) {
  const Vec3 now = transform().Position();
  // lastPosition changes only when samples are placed, so moves too small to count add up until
  // they do.
  if (engine::ApproxEqual(now, lastPosition)) return;
  PlaceSamples();
  lastPosition = now;
}

void Path::PlaceSamples() {
  // A path without points has no polyline to carry along.
  if (segments.empty()) return;
  segments[0].position = points[0]->Position();
  // Walks the entries in the order CollectPoints made them: the start, then each point's samples.
  // The sample counts must still be those of the last build, or positions land in the wrong
  // entries.
  std::size_t entry = 1;
  for (const engine::Ref<PathPoint>& ref : points) {
    PathPoint& point = *ref;
    point.UpdateSegmentsPosition();
    for (const PathPoint::Segment& s : point.segments) segments[entry++].position = s.position;
  }
  UpdatePieces();
}

void Path::DrawGizmos(engine::DebugDraw& draw) const {
  draw.SetColor(engine::Color::Red());
  for (std::size_t i = 1; i < segments.size(); ++i)
    draw.DrawLine(segments[i - 1].position, segments[i].position);
}

Vec3 Path::GetPosition(IPather& pather, float distance, Vec3& forward, float& distanceToNextPoint) const {
  const float d = engine::Clamp(distance, 0.0f, totalDistance);
  const Place place = Locate(pather.CurSegmentPoint(), d);
  // Stored before any event, so a listener sees the pather on its new piece. Without pieces the
  // pather keeps its old one.
  if (place.segment >= 0) pather.SetCurSegmentPoint(place.segment);
  forward = place.forward;
  distanceToNextPoint = place.distanceToNextPoint;
  const int id = place.id;
  // A step that passes several points raises one change, for the point it lands on: going from
  // point 1 to 3 never reports 2.
  if (id != pather.CurControlPoint()) {
    const std::size_t nextId = static_cast<std::size_t>(id) + 1;
    pather.ChangePathPoint(id, points[id].Get(), nextId < points.size() ? points[nextId].Get() : nullptr);
  }
  // The clamp makes any distance at or past the end exactly the length.
  if (d == totalDistance) {
    // Comes after the point change, and again on each query at the end. With length 7, a distance
    // of 9 is clamped to 7 and lands here.
    pather.OnEndPath();
    return segments.back().position;
  }
  return place.position;
}

Vec3 Path::GetPosition(IPather& pather, float distance, Vec3& forward) const {
  float distanceToNextPoint = 0;
  return GetPosition(pather, distance, forward, distanceToNextPoint);
}

Vec3 Path::GetPosition(float distance) const {
  const float d = engine::Clamp(distance, 0.0f, totalDistance);
  for (std::size_t k = 1; k < segments.size(); ++k) {
    // The strict comparison skips pieces of length 0. With distances 0, 3 and 7, a query at 5
    // stops at entry 2 and goes 2 along from entry 1.
    if (segments[k].distance > d) {
      const Segment& from = segments[k - 1];
      return from.position + (d - from.distance) * segments[k].direction;
    }
  }
  return segments.back().position;
}

Vec3 Path::GetDirection(float distance, int startCheckPoint) const {
  const float d = engine::Clamp(distance, 0.0f, totalDistance);
  // startCheckPoint is a polyline entry, not a point index. Pieces before it are not searched, and
  // a negative value becomes a huge index, which gives zero.
  for (std::size_t k = static_cast<std::size_t>(startCheckPoint); k < segments.size(); ++k) {
    if (segments[k].distance > d) return segments[k].direction;
  }
  return engine::kZero;
}

Actions::Action* Path::GetClosestAction(float distance, float& preActionDistance) const {
  for (const engine::Ref<PathPoint>& ref : points) {
    const PathPoint& point = *ref;
    // A point exactly at the distance still counts as ahead.
    if (point.Distance() < distance) continue;
    if (Actions::Action* action = point.GetComponent<Actions::Action>()) {
      // The approach may begin behind the query: at 10, with a point at 12 and a lead of 5, this
      // gives 7.
      preActionDistance = point.Distance() - action->PreActionDistance();
      return action;
    }
  }
  // The null return is the sign that nothing was found, as a real approach can also be negative: a
  // point at 3 with a lead of 5 gives -2.
  preActionDistance = -1;
  return nullptr;
}

std::vector<Vec3> Path::Points() const {
  std::vector<Vec3> positions;
  positions.reserve(segments.size());
  // Copies the positions as they stand now; the list does not follow the path when it moves.
  for (const Segment& s : segments) positions.push_back(s.position);
  return positions;
}

}  // namespace railshot
