// The one pass that advances every path mover of a world (plain, the character's, enemies') each frame,
// in the order the movers were created. What a step does is the mover's; which movers take part is here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/update_system.h"
#include "engine/core/world_extension.h"
#include "engine/math/math.h"

namespace engine {
class Transform;
class World;
}  // namespace engine

namespace railshot {

class PathMover;

/// Holds the movers that take part (started, enabled, active) in one array and steps them in one pass at
/// the start of the every-frame step.
class MoverSystem final : public engine::WorldExtension, public engine::UpdateSystem {
 public:
  /// The system of `world`, made and hooked into its frame on first use.
  static MoverSystem& Of(engine::World& world);

  explicit MoverSystem(engine::World& world);
  ~MoverSystem() override;
  MoverSystem(const MoverSystem&) = delete;
  MoverSystem& operator=(const MoverSystem&) = delete;

  /// Lets `mover` take part from now on, in its place by creation; also during a pass (it still runs in
  /// this pass when it comes after the mover being stepped).
  void Add(PathMover& mover);
  /// Takes `mover` out; also during a pass, even out of its own step.
  void Remove(PathMover& mover);
  /// Steps every mover that is moving.
  void Update(const engine::Frame& f) override;

  /// How many movers take part.
  std::size_t Count() const { return entries_.size(); }
  /// True when `mover` takes part.
  bool Contains(const PathMover& mover) const;

 private:
  struct Entry {
    uint64_t order;                // the mover's creation number: the array stays sorted by it
    PathMover* mover;              // the component, whose fields stay the truth
    engine::Transform* transform;  // its object's transform, found once
    bool shared;                   // another mover sits on the same object: its steps never wait
  };
  // A quiet step (no event to raise, nobody listening to OnMoving, a root object): its placing and turning
  // can wait until the next step that raises something, so that the turns of many overlap.
  struct Quiet {
    engine::Transform* transform;
    engine::Vec3 position;
    bool look;  // turns too: its blended facing and current rotation wait in turnTo_ and turnFrom_
  };
  std::vector<Entry>::iterator Find(uint64_t order);
  /// Steps one mover, or holds back the rest of its step when it is quiet.
  void Step(const engine::Frame& f, const Entry& e);
  /// Places and turns every held-back mover, in order; before anything can look at them.
  void Flush(const engine::Frame& f);

  engine::World& world_;
  std::vector<Entry> entries_;
  std::vector<Quiet> quiet_;
  std::vector<engine::Vec3> turnTo_;    // per held-back turning mover: the blended facing
  std::vector<engine::Quat> turnFrom_;  // and its rotation before the turn
  std::vector<engine::Quat> turned_;
  std::size_t next_ = 0;  // during a pass: the index of the next entry to step
  bool running_ = false;
};

}  // namespace railshot
