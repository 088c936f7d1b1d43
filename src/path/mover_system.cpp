// Joining and leaving the movers' array while frames run, and the pass over it.
// The step itself (speed, distance, the path's answer, placing and turning) is the mover's.
#include "path/mover_system.h"

#include <algorithm>

#include "engine/core/transform.h"
#include "engine/core/world.h"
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
  entries_.insert(it, Entry{mover.CreationOrder(), &mover, &mover.transform()});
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
  running_ = true;
  next_ = 0;
  while (next_ < entries_.size()) {
    // Copied: the step's events may add or remove movers and move the array.
    const Entry e = entries_[next_++];
    if (e.mover->moving) e.mover->Advance(f, *e.transform);
  }
  running_ = false;
}

}  // namespace railshot
