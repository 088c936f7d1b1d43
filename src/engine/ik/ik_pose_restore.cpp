// The poses that IK solvers found before they turned bones, kept until the next animation step puts them
// back. Each world keeps its own record as a world extension, so worlds never see each other's bones and a
// world that goes takes its record with it; entries hold their bone's liveness, so a bone that is gone
// leaves nothing behind.
#include "engine/ik/ik_pose_restore.h"

#include <memory>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/core/world_extension.h"

namespace engine {

namespace {

struct KeptPose {
  std::weak_ptr<LifeToken> life;
  Transform* bone;
  Quat found;
  Quat left;
  uint64_t frame;
};

// One world's turned bones, in the order they were turned. Main thread only, like every frame hook that
// solves.
struct KeptPoses : WorldExtension {
  std::vector<KeptPose> kept;
  std::size_t room = 0;  // what the solvers of the world asked room for
};

// The extension key: this static's address is unique to the record.
const char kRecordKey = 0;

KeptPoses& Record(World& world) { return world.Extension<KeptPoses>(&kRecordKey); }

bool Same(const Quat& a, const Quat& b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }

}  // namespace

void IkPoseRestore::Keep(World& world, Transform& bone, Quat found) {
  Record(world).kept.push_back({bone.Life(), &bone, found, bone.LocalRotation(), world.time().FrameCount()});
}

void IkPoseRestore::Reserve(World& world, std::size_t bones) {
  KeptPoses& record = Record(world);
  record.room += 2 * bones;
  record.kept.reserve(record.room);
}

void IkPoseRestore::RestoreEarlierFrames(World& world) {
  WorldExtension* record = world.FindExtension(&kRecordKey);
  if (!record) return;  // nothing was ever turned in this world
  std::vector<KeptPose>& kept = static_cast<KeptPoses*>(record)->kept;
  const uint64_t now = world.time().FrameCount();
  bool erased = false;
  for (std::size_t i = kept.size(); i-- > 0;) {
    KeptPose& k = kept[i];
    const std::shared_ptr<LifeToken> life = k.life.lock();
    if (life && life->alive && k.frame >= now) continue;
    if (life && life->alive && Same(k.bone->LocalRotation(), k.left)) k.bone->SetLocalRotation(k.found);
    k.bone = nullptr;
    erased = true;
  }
  if (erased) std::erase_if(kept, [](const KeptPose& k) { return k.bone == nullptr; });
}

std::size_t IkPoseRestore::Pending(const World& world) {
  const WorldExtension* record = world.FindExtension(&kRecordKey);
  if (!record) return 0;
  std::size_t n = 0;
  for (const KeptPose& k : static_cast<const KeptPoses*>(record)->kept) {
    const std::shared_ptr<LifeToken> life = k.life.lock();
    if (life && life->alive) ++n;
  }
  return n;
}

}  // namespace engine
