// Carries its object along a path: accelerates towards a target speed, advances the travelled distance
// each frame and places (and turns) the object there. Where a distance lies is the path's answer; the
// world's mover system runs the frame steps of all movers in one pass.
#pragma once

#include <cstdint>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/math/math.h"
#include "engine/scene/registry.h"
#include "path/pather.h"

namespace railshot {

class MoverSystem;
class Path;
class PathPoint;

/// Moves its object along a path, raising events as it passes points and reaches the end.
class PathMover : public engine::Component, public IPather {
 public:
  PathMover();
  static void Declare(engine::TypeBuilder<PathMover>& t);

  /// Before the first frame: starts moving when `_moveOnStart` is set, and joins the mover system, which
  /// from then on steps the mover every frame while it is enabled and active.
  void Start() override;
  /// Rejoins the mover system when enabled again after the first frame.
  void OnEnable() override;
  /// Leaves the mover system.
  void OnDisable() override;
  /// Leaves the mover system (it has left already unless it was removed while taking part).
  void OnDestroy() override;

  /// Starts advancing from the current speed (0 after a stop).
  void StartMove();
  /// Stops advancing and drops the current speed to 0; the distance stays.
  void StopMove();
  /// Sets the target speed.
  void SetSpeed(float value) { speed = value; }
  /// Places the object at fraction `t` of the path's length at once, without changing the distance.
  void SetPosition(float t);

  /// From the path's query: the mover entered the stretch of point `id`; raises both point-change events.
  void ChangePathPoint(int id, PathPoint* point, PathPoint* nextPoint) override;
  /// From the path's query: the end is reached; stops and raises OnEndPathAction.
  void OnEndPath() override;
  /// Index of the point whose stretch the mover is on.
  int CurControlPoint() const override { return curPoint; }
  /// Index of the polyline entry that starts the current piece.
  int CurSegmentPoint() const override { return _curSegmentPoint; }
  /// Moves the current piece (the path's query does this).
  void SetCurSegmentPoint(int index) override { _curSegmentPoint = index; }

  /// The current speed.
  float Speed() const { return _curSpeed; }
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

  // Scene data.
  engine::Ref<Path> path;
  float speed = 5;
  float _acceleration = 8;
  bool lookDirection = false;
  bool _moveOnStart = false;

  // Run-time state.
  float _distance = 0;
  float _distanceToNextPoint = 0;
  int curPoint = 0;
  int _curSegmentPoint = 0;
  bool moving = false;
  float _curSpeed = 0;

 private:
  friend class MoverSystem;

  /// The frame step, run by the mover system while moving: accelerates, advances the distance on scaled
  /// time, places and turns the object (`t`, its transform), raises OnMoving.
  void Advance(const engine::Frame& f, engine::Transform& t) {
    Accelerate(f);
    FinishStep(f, t);
  }
  /// The step's first part: the current speed towards the target, then the distance.
  void Accelerate(const engine::Frame& f) {
    _curSpeed = engine::MoveTowards(_curSpeed, speed, f.dt * _acceleration);
    _distance += f.dt * _curSpeed;
  }
  /// The rest: the path's answer (with its events), placing, turning, OnMoving.
  void FinishStep(const engine::Frame& f, engine::Transform& t);
  void Join();
  void Leave();

  uint64_t order_;
  bool startRan_ = false;          // Start has run: from then on enabling joins the system
  MoverSystem* system_ = nullptr;  // the system while taking part
};

}  // namespace railshot
