// The one pass that advances every path mover of a world (plain, the character's, enemies') each frame,
// in the order the movers were created, over their per-frame values kept side by side in one array.
// What a step means (speed, the path's answer, its events) is the mover's and the path's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/update_system.h"
#include "engine/core/world_extension.h"
#include "engine/math/math.h"

namespace engine {
struct LifeToken;
class Transform;
class World;
}  // namespace engine

namespace railshot {

class Path;
class PathMover;

/// The per-frame values of one path mover, with copies of the scene data its step reads.
struct MoverState {
  const Path* path = nullptr;                   // the path followed
  const engine::LifeToken* pathLife = nullptr;  // whether it is still there
  float speed = 5;                              // the target speed
  float acceleration = 8;
  float distance = 0;
  float distanceToNextPoint = 0;
  float curSpeed = 0;
  int curPoint = 0;  // the point whose stretch the mover is on
  int segment = 0;   // the polyline entry that starts its current piece
  bool moving = false;
  bool look = false;  // turns to face along the path
};

/// Holds the movers that take part (started, enabled, active), with their values in one array in their
/// order, and steps them in one pass at the start of the every-frame step.
class MoverSystem final : public engine::WorldExtension, public engine::UpdateSystem {
 public:
  /// The system of `world`, made and hooked into its frame on first use.
  static MoverSystem& Of(engine::World& world);

  explicit MoverSystem(engine::World& world);
  ~MoverSystem() override;
  MoverSystem(const MoverSystem&) = delete;
  MoverSystem& operator=(const MoverSystem&) = delete;

  /// Lets `mover` take part from now on with the values `state`, in its place by creation; also during a
  /// pass (it still runs in this pass when it comes after the mover being stepped).
  void Add(PathMover& mover, const MoverState& state);
  /// Takes `mover` out and gives back its values; also during a pass, even out of its own step.
  MoverState Remove(PathMover& mover);
  /// Steps every mover that is moving.
  void Update(const engine::Frame& f) override;
  /// A mover that a scene load made will take part some time (its object may wake later in play): room
  /// for it is taken now, in the load's frame, so that joining then allocates nothing.
  void Expect();
  /// An expected mover is gone.
  void Forget();

  /// How many movers take part.
  std::size_t Count() const { return members_.size() - removed_; }
  /// True when `mover` takes part.
  bool Contains(const PathMover& mover) const;
  /// The values of `mover`, which takes part. A reference lasts until the next mover joins or leaves.
  MoverState& StateOf(const PathMover& mover);
  const MoverState& StateOf(const PathMover& mover) const;

  /// The step's first part: the current speed towards the target, then the distance, over `dt` seconds.
  static void Accelerate(MoverState& s, float dt) {
    s.curSpeed = engine::MoveTowards(s.curSpeed, s.speed, dt * s.acceleration);
    s.distance += dt * s.curSpeed;
  }

 private:
  struct Member {
    uint64_t order;                // the mover's creation number: the arrays stay sorted by it
    PathMover* mover;              // the component, for its events and loud steps
    engine::Transform* transform;  // its object's transform, found once
    bool shared;                   // another mover sits on the same object: its steps never wait
  };
  std::size_t IndexOf(uint64_t order) const;
  /// Closes up the places of movers that left.
  void Compact();
  /// Room for `count` movers in the arrays and in the room for waiting turns.
  void MakeRoom(std::size_t count);
  // Why a run of quiet steps ended: the last mover, a mover that must be heard before its step (a child, a
  // shared object, a listener to OnMoving, a removed path), one whose step raises something that is listened
  // to or ends the path (its acceleration done), or the room for waiting turns is full.
  enum class Stop { kEnd, kLoud, kHeard, kFull };
  /// Steps quiet movers from next_ on, until one that is not; next_ is left at that one. A quiet step (no
  /// event that anybody listens to, a root object) is placed at once, and its turn waits until the next
  /// step that raises something, so that the turns of many are worked together.
  Stop QuietRun(float dt);
  /// Turns every mover whose turn waits, each fraction `turn` of the way; before anything can look at them.
  void Flush(float turn);

  engine::World& world_;
  // Side by side, one entry per taking part mover, sorted by creation order; the places of movers that
  // left (a null mover, not moving) stay until the next compaction.
  std::vector<Member> members_;
  std::vector<MoverState> states_;
  // The movers whose turns wait (the first turns_ of each): their transforms, the path's direction and the
  // rotation before the turn, and room for the turned rotation. Sized for every mover at once.
  std::vector<engine::Transform*> turning_;
  std::vector<engine::Vec3> goals_;
  std::vector<engine::Quat> from_;
  std::vector<engine::Quat> turned_;
  std::size_t turns_ = 0;
  std::vector<PathMover*> onObject_;  // a joining mover's neighbours on its object, kept for its room
  std::size_t expected_ = 0;          // movers made by scene loads and still there
  std::size_t removed_ = 0;           // emptied places
  std::size_t next_ = 0;              // during a pass: the index of the next entry to step
  bool running_ = false;
};

}  // namespace railshot
