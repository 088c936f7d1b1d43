// Joining and leaving the movers' array while frames run, and the pass over it.
// The step itself (speed, distance, the path's answer, placing and turning) is the mover's.
#include "path/mover_system.h"

#include <algorithm>

#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/math/look_rotations.h"
#include "path/path.h"
#include "path/path_mover.h"

namespace railshot {
namespace {
// The address names the system among the world's extensions.
const char kKey = 0;
}  // namespace

MoverSystem& MoverSystem::Of(engine::World& world) {
  if (engine::WorldExtension* e = world.FindExtension(&kKey)) return static_cast<MoverSystem&>(*e);
  return static_cast<MoverSystem&>(world.SetExtension(&kKey, std::make_unique<MoverSystem>(world)));
}

MoverSystem::MoverSystem(engine::World& world) : world_(world) { world_.AddUpdateSystem(this); }

MoverSystem::~MoverSystem() { world_.RemoveUpdateSystem(this); }

std::vector<MoverSystem::Entry>::iterator MoverSystem::Find(uint64_t order) {
  return std::lower_bound(entries_.begin(), entries_.end(), order,
                          [](const Entry& e, uint64_t o) { return e.order < o; });
}

bool MoverSystem::Contains(const PathMover& mover) const {
  const auto it = std::lower_bound(entries_.begin(), entries_.end(), mover.CreationOrder(),
                                   [](const Entry& e, uint64_t o) { return e.order < o; });
  return it != entries_.end() && it->mover == &mover;
}

void MoverSystem::Add(PathMover& mover) {
  const auto it = Find(mover.CreationOrder());
  if (it != entries_.end() && it->mover == &mover) return;
  const std::size_t at = static_cast<std::size_t>(it - entries_.begin());
  // Two movers on one object turn one transform, the second from where the first left it: neither may wait.
  std::vector<PathMover*> onObject;
  mover.gameObject().GetComponents(onObject);
  const bool shared = onObject.size() > 1;
  entries_.insert(it, Entry{mover.CreationOrder(), &mover, &mover.transform(), shared});
  if (shared) {
    for (PathMover* other : onObject) {
      const auto o = Find(other->CreationOrder());
      if (o != entries_.end() && o->mover == other) o->shared = true;
    }
  }
  // One placed before the pass's position has had its turn in this frame, as a hook list's would.
  if (running_ && at < next_) ++next_;
}

void MoverSystem::Remove(PathMover& mover) {
  const auto it = Find(mover.CreationOrder());
  if (it == entries_.end() || it->mover != &mover) return;
  const std::size_t at = static_cast<std::size_t>(it - entries_.begin());
  entries_.erase(it);
  if (running_ && at < next_) --next_;
}

void MoverSystem::Update(const engine::Frame& f) {
  // Room for every mover to wait at once: a steady frame allocates nothing.
  quiet_.reserve(entries_.size());
  turnTo_.reserve(entries_.size());
  turnFrom_.reserve(entries_.size());
  turned_.reserve(entries_.size());
  running_ = true;
  next_ = 0;
  while (next_ < entries_.size()) {
    // Copied: the step's events may add or remove movers and move the array.
    const Entry e = entries_[next_++];
    if (e.mover->moving) Step(f, e);
  }
  Flush(f);
  running_ = false;
}

void MoverSystem::Step(const engine::Frame& f, const Entry& e) {
  PathMover& m = *e.mover;
  engine::Transform& t = *e.transform;
  // A child's placement reads its parent's, which may be held back; a listener may look at anything.
  if (e.shared || t.Parent() || m.OnMoving.Count() != 0) {
    Flush(f);
    m.Advance(f, t);
    return;
  }
  m.Accelerate(f);
  const Path& path = *m.path;
  const float d = engine::Clamp(m._distance, 0.0f, path.TotalDistance());
  const Path::Place place = path.Locate(m._curSegmentPoint, d);
  if (place.id != m.curPoint || d == path.TotalDistance()) {
    // The point change or the end is heard with every earlier mover in place; the query asks again.
    Flush(f);
    m.FinishStep(f, t);
    return;
  }
  // What the query would have written, with nothing to raise.
  if (place.segment >= 0) m._curSegmentPoint = place.segment;
  m._distanceToNextPoint = place.distanceToNextPoint;
  quiet_.push_back({&t, place.position, m.lookDirection});
  if (!m.lookDirection) return;
  // Nothing turns this transform before the flush, so its facing can be read now, while it is at hand.
  // A root's rotation is its local one.
  const engine::Quat rotation = t.LocalRotation();
  const engine::Vec3 current = rotation * engine::kForward;
  turnTo_.push_back(current + (place.forward - current) * std::min(1.0f, PathMover::kTurnRate * f.dt));
  turnFrom_.push_back(rotation);
}

void MoverSystem::Flush(const engine::Frame&) {
  if (quiet_.empty()) return;
  // Each mover's own values are its alone, so turning all and then placing all is placing and turning each.
  turned_.resize(turnTo_.size());
  engine::LookRotationsUp(turnTo_.data(), turnFrom_.data(), turned_.data(), turnTo_.size());
  std::size_t k = 0;
  for (const Quiet& q : quiet_) {
    if (q.look) {
      q.transform->SetPlacement(q.position, turned_[k++]);
    } else {
      q.transform->SetPosition(q.position);
    }
  }
  quiet_.clear();
  turnTo_.clear();
  turnFrom_.clear();
}

}  // namespace railshot
