// Joining and leaving the movers' arrays while frames run, and the pass over them. A quiet step is worked
// here from the arrays alone; a step that raises something is the mover's own (path_mover.cpp).
#include "path/mover_system.h"

#include <algorithm>

#include "engine/core/assert.h"
#include "engine/core/ref.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/math/look_rotations.h"
#include "path/path.h"
#include "path/path_mover.h"

namespace railshot {
namespace {
// The address names the system among the world's extensions.
const char kKey = 0;
// How many movers ahead the pass asks for the memory its search will read.
constexpr std::size_t kLookAhead = 4;
}  // namespace

MoverSystem& MoverSystem::Of(engine::World& world) {
  if (engine::WorldExtension* e = world.FindExtension(&kKey)) return static_cast<MoverSystem&>(*e);
  return static_cast<MoverSystem&>(world.SetExtension(&kKey, std::make_unique<MoverSystem>(world)));
}

MoverSystem::MoverSystem(engine::World& world) : world_(world) {
  world_.AddUpdateSystem(this);
  onObject_.reserve(4);
}

MoverSystem::~MoverSystem() { world_.RemoveUpdateSystem(this); }

std::size_t MoverSystem::IndexOf(uint64_t order) const {
  return static_cast<std::size_t>(std::lower_bound(members_.begin(), members_.end(), order,
                                                   [](const Member& m, uint64_t o) { return m.order < o; }) -
                                  members_.begin());
}

bool MoverSystem::Contains(const PathMover& mover) const {
  const std::size_t i = IndexOf(mover.CreationOrder());
  return i < members_.size() && members_[i].mover == &mover;
}

MoverState& MoverSystem::StateOf(const PathMover& mover) {
  // A step that raises something asks for its values several times over: the last place found is tried
  // before the search.
  std::size_t i = mover.slot_;
  if (i >= members_.size() || members_[i].mover != &mover) {
    i = IndexOf(mover.CreationOrder());
    RS_ASSERT(i < members_.size() && members_[i].mover == &mover, "the mover does not take part");
    mover.slot_ = i;
  }
  return states_[i];
}

const MoverState& MoverSystem::StateOf(const PathMover& mover) const {
  return const_cast<MoverSystem*>(this)->StateOf(mover);
}

void MoverSystem::Add(PathMover& mover, const MoverState& state) {
  if (!running_) Compact();
  const std::size_t at = IndexOf(mover.CreationOrder());
  if (at < members_.size() && members_[at].mover == &mover) return;
  // Two movers on one object turn one transform, the second from where the first left it: neither may wait.
  std::vector<PathMover*>& onObject = onObject_;
  onObject.clear();
  mover.gameObject().GetComponents(onObject);
  const bool shared = onObject.size() > 1;
  const Member member{mover.CreationOrder(), &mover, &mover.transform(), shared};
  if (at < members_.size() && members_[at].order == mover.CreationOrder()) {
    // It left during this pass and comes back: its place is still there.
    members_[at] = member;
    states_[at] = state;
    --removed_;
  } else {
    const auto offset = static_cast<std::ptrdiff_t>(at);
    members_.insert(members_.begin() + offset, member);
    states_.insert(states_.begin() + offset, state);
    // One placed before the pass's position has had its turn in this frame, as a hook list's would.
    if (running_ && at < next_) ++next_;
  }
  if (shared) {
    for (PathMover* other : onObject) {
      const std::size_t o = IndexOf(other->CreationOrder());
      if (o < members_.size() && members_[o].mover == other) members_[o].shared = true;
    }
  }
}

MoverState MoverSystem::Remove(PathMover& mover) {
  const std::size_t at = IndexOf(mover.CreationOrder());
  RS_ASSERT(at < members_.size() && members_[at].mover == &mover, "the mover does not take part");
  const MoverState state = states_[at];
  // Its place is emptied and the arrays closed up later in one go, so that many leaving (a level's end)
  // cost one pass, and a pass under way keeps its positions.
  members_[at].mover = nullptr;
  states_[at].moving = false;
  ++removed_;
  return state;
}

void MoverSystem::Compact() {
  if (removed_ == 0) return;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < members_.size(); ++i) {
    if (!members_[i].mover) continue;
    members_[kept] = members_[i];
    states_[kept] = states_[i];
    ++kept;
  }
  members_.resize(kept);
  states_.resize(kept);
  removed_ = 0;
}

void MoverSystem::Expect() {
  ++expected_;
  MakeRoom(expected_);
}

void MoverSystem::Forget() {
  if (expected_ > 0) --expected_;
}

void MoverSystem::MakeRoom(std::size_t count) {
  if (turning_.size() >= count) return;
  // Grown by half again at least, so that a scene load's movers, arriving one by one, cost few moves.
  const std::size_t room = std::max(count, turning_.size() + turning_.size() / 2);
  members_.reserve(room);
  states_.reserve(room);
  turning_.resize(room);
  goals_.resize(room);
  from_.resize(room);
  turned_.resize(room);
}

void MoverSystem::Update(const engine::Frame& f) {
  Compact();
  // Room for every mover to wait at once, kept from frame to frame: a steady frame allocates nothing.
  MakeRoom(members_.size());
  const float turn = std::min(1.0f, PathMover::kTurnRate * f.dt);
  running_ = true;
  next_ = 0;
  while (next_ < states_.size()) {
    const Stop stop = QuietRun(f.dt);
    if (stop == Stop::kEnd) break;
    // Every mover before this one is turned before anything else happens.
    Flush(turn);
    if (stop == Stop::kFull) continue;
    // The mover is copied out: its events may add or remove movers and move the arrays.
    const std::size_t i = next_++;
    PathMover& mover = *members_[i].mover;
    engine::Transform& t = *members_[i].transform;
    if (stop == Stop::kHeard) {
      // The point change or the end: the query asks again, and raises what it finds.
      mover.FinishStep(f, t);
    } else {
      mover.Advance(f, t);
    }
  }
  Flush(turn);
  running_ = false;
  Compact();
}

MoverSystem::Stop MoverSystem::QuietRun(float dt) {
  // Nothing here calls back into the game (the trace only writes its line), so the arrays stay where they
  // are for the whole run.
  MoverState* const states = states_.data();
  const Member* const members = members_.data();
  const std::size_t n = states_.size();
  engine::Transform** const turning = turning_.data();
  const std::size_t room = turning_.size();
  engine::Vec3* const goals = goals_.data();
  engine::Quat* const from = from_.data();
  std::size_t turns = turns_;
  Stop stop = Stop::kEnd;
  std::size_t i = next_;
  // Movers mostly share a few paths: the arrays of the last one asked are kept at hand.
  const Path* lastPath = nullptr;
  Path::View polyline;
  float total = 0;
  for (; i < n; ++i) {
    // The search's loads wait on one another; those of a mover a few places on, most likely on the same
    // path and a couple of pieces past where it stood, are asked for now.
    if (i + kLookAhead < n && lastPath) {
      const int ahead = std::clamp(states[i + kLookAhead].segment, 0, polyline.last);
      __builtin_prefetch(polyline.distances + ahead);
      __builtin_prefetch(polyline.pieces + std::min(ahead + 2, polyline.last));
    }
    MoverState& s = states[i];
    // An emptied place is not moving.
    if (!s.moving) continue;
    const Member& m = members[i];
    engine::Transform& t = *m.transform;
    // A child's placement reads its parent's, which may be turned later; a listener may look at anything; a
    // removed path is the mover's to report.
    if (m.shared || !s.pathLife || !s.pathLife->alive || t.Parent() || !m.mover->OnMoving.Empty()) {
      stop = Stop::kLoud;
      break;
    }
    // Movers that joined during the pass may outnumber the room.
    if (turns == room) {
      stop = Stop::kFull;
      break;
    }
    Accelerate(s, dt);
    if (s.path != lastPath) {
      lastPath = s.path;
      polyline = lastPath->Polyline();
      total = lastPath->TotalDistance();
    }
    const float d = engine::Clamp(s.distance, 0.0f, total);
    // The end, and a path without pieces (whose length is 0), are the query's to answer.
    if (d == total || polyline.last <= 0) {
      stop = Stop::kHeard;
      break;
    }
    const int k = Path::Search(polyline, s.segment, d);
    const Path::Piece& piece = polyline.pieces[k];
    if (piece.id != s.curPoint) {
      // A point change that nobody listens to is only written down.
      if (m.mover->PointChangeHeard()) {
        stop = Stop::kHeard;
        break;
      }
      s.curPoint = piece.id;
      m.mover->TracePointChange(piece.id);
    }
    // What the query would have written, with nothing to raise.
    s.segment = k - 1;
    s.distanceToNextPoint = Path::DistanceToNextPoint(polyline, piece.id, d);
    t.SetPosition(Path::PositionOnPiece(piece, d));
    if (!s.look) continue;
    // Nothing else turns this transform before the flush, so its rotation can be read now, while it is at
    // hand. A root's rotation is its local one.
    turning[turns] = &t;
    goals[turns] = piece.direction;
    from[turns] = t.LocalRotation();
    ++turns;
  }
  turns_ = turns;
  next_ = i;
  return stop;
}

void MoverSystem::Flush(float turn) {
  if (turns_ == 0) return;
  engine::TurnsTowardsUp(from_.data(), goals_.data(), turn, turned_.data(), turns_);
  // Held here: turning may call out of line, after which the system's members would be read again.
  engine::Transform* const* const turning = turning_.data();
  const engine::Quat* const turned = turned_.data();
  const std::size_t turns = turns_;
  for (std::size_t j = 0; j < turns; ++j) turning[j]->SetRotation(turned[j]);
  turns_ = 0;
}

}  // namespace railshot
