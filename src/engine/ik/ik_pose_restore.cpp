// The poses that IK solvers found before they turned bones, kept until the next animation step puts them
// back. Entries name their world and their bone's liveness, so a world or bone that is gone leaves nothing
// behind.
#include "engine/ik/ik_pose_restore.h"

#include <memory>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"

namespace engine {

namespace {

struct KeptPose {
  const World* world;
  std::weak_ptr<LifeToken> life;
  Transform* bone;
  Quat found;
  Quat left;
  uint64_t frame;
};

// Main thread only, like every frame hook that solves.
std::vector<KeptPose>& Kept() {
  static std::vector<KeptPose> kept;
  return kept;
}

bool Same(const Quat& a, const Quat& b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }

}  // namespace

void IkPoseRestore::Keep(World& world, Transform& bone, Quat found) {
  Kept().push_back({&world, bone.Life(), &bone, found, bone.LocalRotation(), world.time().FrameCount()});
}

void IkPoseRestore::RestoreEarlierFrames(World& world) {
  std::vector<KeptPose>& kept = Kept();
  const uint64_t now = world.time().FrameCount();
  bool erased = false;
  for (std::size_t i = kept.size(); i-- > 0;) {
    KeptPose& k = kept[i];
    const std::shared_ptr<LifeToken> life = k.life.lock();
    if (life && life->alive && k.world != &world) continue;
    if (life && life->alive && k.frame >= now) continue;
    if (life && life->alive && Same(k.bone->LocalRotation(), k.left)) k.bone->SetLocalRotation(k.found);
    k.bone = nullptr;
    erased = true;
  }
  if (erased) std::erase_if(kept, [](const KeptPose& k) { return k.bone == nullptr; });
}

std::size_t IkPoseRestore::Pending(const World& world) {
  std::size_t n = 0;
  for (const KeptPose& k : Kept()) {
    const std::shared_ptr<LifeToken> life = k.life.lock();
    if (k.world == &world && life && life->alive) ++n;
  }
  return n;
}

}  // namespace engine
