// The mover's frame step when it raises something, its start and stop, joining and leaving the mover
// system with its values, and its answers to the path's point changes and end. The search along the
// polyline and when to call back belong to the path.
#include "path/path_mover.h"

#include <algorithm>

#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "path/path.h"
#include "path/path_point.h"

namespace railshot {

using engine::Vec3;

namespace {
// Creation numbers across every world: only their order counts, and components are made on the main
// thread.
uint64_t nextOrder = 0;
}  // namespace

PathMover::PathMover() : order_(++nextOrder) {}

void PathMover::Declare(engine::TypeBuilder<PathMover>& t) {
  t.RS_FIELD(path)
      .Required("a mover needs a path to follow")
      .RS_FIELD(speed)
      .Min(0)
      .RS_FIELD(_acceleration)
      .Min(0)
      .RS_FIELD(lookDirection)
      .RS_FIELD(_moveOnStart)
      .RuntimeRead("_distance", &PathMover::Distance)
      .RuntimeRead("_distanceToNextPoint", &PathMover::DistanceToNextPoint)
      .RuntimeRead("curPoint", &PathMover::CurControlPoint)
      .RuntimeRead("_curSegmentPoint", &PathMover::CurSegmentPoint)
      .RuntimeRead("moving", &PathMover::Moving)
      .RuntimeRead("_curSpeed", &PathMover::Speed)
      .RS_OP(StartMove)
      .RS_OP(StopMove)
      .RS_OP(SetSpeed)
      .RS_OP(SetPosition)
      .WritesWorldPosition()
      .Check([](const PathMover& m, engine::Validation& v) {
        // Every query reads the polyline, and a path without points has none.
        if (!m.path->gameObject().GetComponentInChildren<PathPoint>()) {
          v.Error(m, "path",
                  "the path " + m.path->transform().Path() + " has no active path points to follow");
        }
      });
}

void PathMover::Start() {
  if (_moveOnStart) StartMove();
  startRan_ = true;
  Join();
}

void PathMover::OnEnable() {
  // Before the first frame the system waits for Start, as the every-frame hooks do.
  if (startRan_) Join();
}

void PathMover::OnSceneLoaded() {
  if (expected_) return;
  expected_ = true;
  MoverSystem::Of(world()).Expect();
}

void PathMover::OnDisable() { Leave(); }

void PathMover::OnDestroy() {
  Leave();
  if (expected_) MoverSystem::Of(world()).Forget();
}

void PathMover::Join() {
  if (system_) return;
  // The scene data as it stands now goes with the values; from here on the setters keep both.
  own_.path = path.Unchecked();
  own_.pathLife = path.Token().get();
  own_.speed = speed;
  own_.acceleration = _acceleration;
  own_.look = lookDirection;
  MoverSystem& system = MoverSystem::Of(world());
  system.Add(*this, own_);
  system_ = &system;
}

void PathMover::Leave() {
  if (!system_) return;
  own_ = system_->Remove(*this);
  system_ = nullptr;
}

Path& PathMover::FollowedPath() const { return *path; }

void PathMover::SetPath(Path& value) {
  path = &value;
  MoverState& s = State();
  s.path = &value;
  s.pathLife = path.Token().get();
}

void PathMover::SetSpeed(float value) {
  speed = value;
  State().speed = value;
}

void PathMover::SetAcceleration(float value) {
  _acceleration = value;
  State().acceleration = value;
}

void PathMover::SetLookDirection(bool value) {
  lookDirection = value;
  State().look = value;
}

void PathMover::FinishStep(const engine::Frame& f, engine::Transform& t) {
  Vec3 forward;
  // The path writes what is left to the next point before it raises the point change and then the end
  // from inside this call (whose listeners may move the system's arrays), all before the placement.
  const Vec3 position = path->GetPosition(*this, Distance(), forward, State().distanceToNextPoint);
  t.SetPosition(position);
  if (lookDirection) {
    const Vec3 current = t.Forward();
    t.SetForward(current + (forward - current) * std::min(1.0f, kTurnRate * f.dt));
  }
  OnMoving.Raise();
}

void PathMover::StartMove() { State().moving = true; }

void PathMover::StopMove() {
  MoverState& s = State();
  s.moving = false;
  s.curSpeed = 0;
}

void PathMover::SetPosition(float t) {
  const float d = path->TotalDistance() * t;
  Vec3 forward;
  const Vec3 position = path->GetPosition(*this, d, forward, State().distanceToNextPoint);
  transform().SetPosition(position);
  if (lookDirection) transform().SetForward(forward);
}

void PathMover::ChangePathPoint(int id, PathPoint* point, PathPoint* nextPoint) {
  State().curPoint = id;
  TracePointChange(id);
  OnChangePointAction.Raise(point);
  OnChangePointWithNextAction.Raise(point, nextPoint);
}

void PathMover::TracePointChange(int id) {
  world().trace().Event("path.point", [&](auto& j) {
    j["mover"] = engine::TracePath(transform());
    j["id"] = id;
  });
}

void PathMover::OnEndPath() {
  StopMove();
  world().trace().Event("path.end", [&](auto& j) { j["mover"] = engine::TracePath(transform()); });
  OnEndPathAction.Raise();
}

}  // namespace railshot
