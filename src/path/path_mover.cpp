// The mover's frame step, its start and stop, joining and leaving the mover system, and its answers to
// the path's point changes and end. The search along the polyline and when to call back belong to the path.
#include "path/path_mover.h"

#include <algorithm>

#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "path/mover_system.h"
#include "path/path.h"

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
      .RS_RUNTIME(_distance)
      .RS_RUNTIME(_distanceToNextPoint)
      .RS_RUNTIME(curPoint)
      .RS_RUNTIME(_curSegmentPoint)
      .RS_RUNTIME(moving)
      .RS_RUNTIME(_curSpeed)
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

void PathMover::OnDisable() { Leave(); }

void PathMover::OnDestroy() { Leave(); }

void PathMover::Join() {
  if (system_) return;
  system_ = &MoverSystem::Of(world());
  system_->Add(*this);
}

void PathMover::Leave() {
  if (!system_) return;
  system_->Remove(*this);
  system_ = nullptr;
}

void PathMover::FinishStep(const engine::Frame& f, engine::Transform& t) {
  Vec3 forward;
  // The path may raise the point change and then the end from inside this call, before the placement.
  const Vec3 position = path->GetPosition(*this, _distance, forward, _distanceToNextPoint);
  t.SetPosition(position);
  if (lookDirection) {
    const Vec3 current = t.Forward();
    t.SetForward(current + (forward - current) * std::min(1.0f, kTurnRate * f.dt));
  }
  OnMoving.Raise();
}

void PathMover::StartMove() { moving = true; }

void PathMover::StopMove() {
  moving = false;
  _curSpeed = 0;
}

void PathMover::SetPosition(float t) {
  const float d = path->TotalDistance() * t;
  Vec3 forward;
  const Vec3 position = path->GetPosition(*this, d, forward, _distanceToNextPoint);
  transform().SetPosition(position);
  if (lookDirection) transform().SetForward(forward);
}

void PathMover::ChangePathPoint(int id, PathPoint* point, PathPoint* nextPoint) {
  curPoint = id;
  world().trace().Event("path.point", [&](engine::Json& j) {
    j["mover"] = transform().Path();
    j["id"] = id;
  });
  OnChangePointAction.Raise(point);
  OnChangePointWithNextAction.Raise(point, nextPoint);
}

void PathMover::OnEndPath() {
  moving = false;
  _curSpeed = 0;
  world().trace().Event("path.end", [&](engine::Json& j) { j["mover"] = transform().Path(); });
  OnEndPathAction.Raise();
}

}  // namespace railshot
