// Carries its object along a path: accelerates towards a target speed, advances the travelled distance
// each frame and places (and turns) the object there. Where a distance lies is the path's answer; the
// world's mover system runs the frame steps of all movers in one pass and keeps their per-frame values.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/math/math.h"
#include "engine/scene/registry.h"
#include "path/mover_system.h"
#include "path/pather.h"

namespace railshot {

class Path;
class PathPoint;

/// Moves its object along a path, raising events as it passes points and reaches the end.
///
/// Its per-frame values (distance, current speed, where its search along the path stands, ...) live in
/// the mover system's arrays while it takes part (started, enabled, active) and in the mover otherwise;
/// read and change them through the members below, never by hand.
class PathMover : public engine::Component, public IPather {
 public:
  PathMover();
  static void Declare(engine::TypeBuilder<PathMover>& t);

  /// Before the first frame: starts moving when `_moveOnStart` is set, and joins the mover system, which
  /// from then on steps the mover every frame while it is enabled and active.
  void Start() override;
  /// Made by a scene load: the mover system takes room for it now, before it wakes.
  void OnSceneLoaded() override;
  /// Rejoins the mover system when enabled again after the first frame.
  void OnEnable() override;
  /// Leaves the mover system, keeping its values.
  void OnDisable() override;
  /// Leaves the mover system (it has left already unless it was removed while taking part).
  void OnDestroy() override;

  /// Starts advancing from the current speed (0 after a stop).
  void StartMove();
  /// Stops advancing and drops the current speed to 0; the distance stays.
  void StopMove();
  /// Sets the target speed.
  void SetSpeed(float value);
  /// Places the object at fraction `t` of the path's length at once, without changing the distance.
  void SetPosition(float t);

  /// From the path's query: the mover entered the stretch of point `id`; raises both point-change events.
  void ChangePathPoint(int id, PathPoint* point, PathPoint* nextPoint) final;
  /// From the path's query: the end is reached; stops and raises OnEndPathAction.
  void OnEndPath() final;
  /// Index of the point whose stretch the mover is on.
  int CurControlPoint() const override { return State().curPoint; }
  /// Index of the polyline entry that starts the current piece.
  int CurSegmentPoint() const override { return State().segment; }
  /// Moves the current piece (the path's query does this).
  void SetCurSegmentPoint(int index) override { State().segment = index; }

  /// The path followed.
  Path& FollowedPath() const;
  /// Follows `value` from now on (scenes set it in their files; this is for objects made in code).
  void SetPath(Path& value);
  /// The speed the mover accelerates towards.
  float TargetSpeed() const { return speed; }
  /// Units per second per second by which the current speed approaches the target.
  float Acceleration() const { return _acceleration; }
  void SetAcceleration(float value);
  /// True when the object turns to face along the path as it goes.
  bool LooksAlong() const { return lookDirection; }
  void SetLookDirection(bool value);
  /// Starts moving by itself at Start (set before it starts).
  void SetMoveOnStart(bool value) { _moveOnStart = value; }

  /// The distance travelled along the path.
  float Distance() const { return State().distance; }
  /// Moves the mover to distance `value` for its next step (its search goes on from where it stands).
  void SetDistance(float value) { State().distance = value; }
  /// What is left to the next point's first sample, as of the last step.
  float DistanceToNextPoint() const { return State().distanceToNextPoint; }
  /// Says which point's stretch the mover is on, for a mover placed part of the way along by hand.
  void SetCurControlPoint(int id) { State().curPoint = id; }
  /// The current speed.
  float Speed() const { return State().curSpeed; }
  /// Sets the current speed at once, without accelerating to it.
  void SetCurrentSpeed(float value) { State().curSpeed = value; }
  /// True while it advances.
  bool Moving() const { return State().moving; }

  /// Creation number: the mover system steps movers in this order, the order of their creation.
  uint64_t CreationOrder() const { return order_; }

  /// Raised when the end of the path is reached, before the object is placed there.
  engine::Event<> OnEndPathAction;
  /// Raised when the mover enters the stretch of another point.
  engine::Event<PathPoint*> OnChangePointAction;
  /// Raised right after OnChangePointAction, with the point after the new one (or null).
  engine::Event<PathPoint*, PathPoint*> OnChangePointWithNextAction;
  /// Raised at the end of every frame in which the mover advanced.
  engine::Event<> OnMoving;

  /// How much of the gap to the path's direction the facing closes per second (capped at all of it).
  static constexpr float kTurnRate = 10;

 protected:
  // Scene data; at run time they change through the setters above, which keep the system's copies.
  engine::Ref<Path> path;
  float speed = 5;
  float _acceleration = 8;
  bool lookDirection = false;
  bool _moveOnStart = false;

 private:
  friend class MoverSystem;

  /// The per-frame values: the system's entry while taking part, `own_` otherwise.
  const MoverState& State() const { return system_ ? system_->StateOf(*this) : own_; }
  MoverState& State() { return system_ ? system_->StateOf(*this) : own_; }

  /// The frame step, run by the mover system while moving: accelerates, advances the distance on scaled
  /// time, places and turns the object (`t`, its transform), raises OnMoving.
  void Advance(const engine::Frame& f, engine::Transform& t) {
    MoverSystem::Accelerate(State(), f.dt);
    FinishStep(f, t);
  }
  /// The rest: the path's answer (with its events), placing, turning, OnMoving.
  void FinishStep(const engine::Frame& f, engine::Transform& t);
  /// True when something listens to a point change: a step that makes one is then the mover's own.
  bool PointChangeHeard() const {
    return !OnChangePointAction.Empty() || !OnChangePointWithNextAction.Empty();
  }
  /// Writes a change to point `id` into the trace.
  void TracePointChange(int id);
  void Join();
  void Leave();

  uint64_t order_;
  bool startRan_ = false;          // Start has run: from then on enabling joins the system
  bool expected_ = false;          // the system took room for it at its scene's load
  MoverSystem* system_ = nullptr;  // the system while taking part
  // Where its values sat in the system's arrays when last looked up: a guess the system checks, since
  // joins, leaves and compaction move them.
  mutable std::size_t slot_ = 0;
  MoverState own_;  // the per-frame values while not taking part
};

}  // namespace railshot
