// The aim solver's passes over its chain and the checks of its scene data.
// Restoring the found pose is IkSolver's.
#include "engine/ik/aim_ik.h"

#include <string>

#include "engine/core/transform.h"
#include "engine/scene/registry.h"

namespace engine {

// Swings a chain of bones until an axis of the aimed transform points at a goal, in repeated
// passes from the first bone to the last. Declare rejects chains that could not be turned this
// way. Solve notes the local rotations it finds, turns the bones in world space, blends the result
// back by weight and hands the found rotations to KeepFound.
void AimIK::Declare(TypeBuilder<AimIK>& t) {
  t.RS_FIELD(bones)
      .Required("the bones are the chain the aim turns")
      .RS_FIELD(boneWeights)
      .Range(0, 1)
      .RS_FIELD(aimTransform)
      .RS_FIELD(axis)
      .RS_FIELD(target)
      .RS_FIELD(targetTransform)
      .RS_FIELD(weight)
      .Range(0, 1)
      .RS_FIELD(iterations)
      .Range(1, 100)
      .RS_OP(UpdateSolver)
      .RS_OP(SetWeight)
      .Check([](const AimIK& s, Validation& v) {
        if (s.bones.empty()) v.Error(s, "bones", "an aim solver needs at least one bone to turn");
        if (!s.boneWeights.empty() && s.boneWeights.size() != s.bones.size()) {
          v.Error(s, "boneWeights",
                  "there are " + std::to_string(s.boneWeights.size()) + " bone weights for " +
                      std::to_string(s.bones.size()) + " bones (leave it empty for 1 each)");
        }
        for (std::size_t i = 1; i < s.bones.size(); ++i) {
          // Neighbours need not be direct parent and child; any depth below passes. Empty entries
          // are skipped here, and Solve does nothing while one remains.
          if (s.bones[i] && s.bones[i - 1] &&
              (s.bones[i].Get() == s.bones[i - 1].Get() || !s.bones[i]->IsChildOf(s.bones[i - 1].Get()))) {
            v.Error(s, "bones",
                    "bone " + std::to_string(i) + " does not lie below bone " + std::to_string(i - 1));
          }
        }
        if (s.aimTransform && !s.bones.empty() && s.bones.back() &&
            !s.aimTransform->IsChildOf(s.bones.back().Get())) {
          v.Error(s, "aimTransform",
                  "the aim transform does not lie at or below the last bone, so no bone turns it");
        }
        if (Normalize(s.axis) == kZero) v.Error(s, "axis", "the aimed axis must not be zero");
      });
}

Transform* AimIK::AimedTransform() const {
  if (aimTransform) return aimTransform.Get();
  return bones.empty() ? nullptr : bones.back().Get();
}

void AimIK::Awake() {
  found_.reserve(bones.size());
  ReserveFound(bones.size());
}

void AimIK::Solve() {
  Transform* aim = AimedTransform();
  if (!aim || weight <= 0 || Normalize(axis) == kZero) return;
  // Checked before any bone turns, so the chain is never left half solved.
  for (const Ref<Transform>& b : bones) {
    if (!b) return;
  }
  const Vec3 goal = targetTransform ? targetTransform->Position() : target;

  std::vector<Quat>& found = found_;
  found.clear();
  for (const Ref<Transform>& b : bones) found.push_back(b->LocalRotation());

  for (int pass = 0; pass < iterations; ++pass) {
    for (std::size_t i = 0; i < bones.size(); ++i) {
      Transform& bone = *bones[i];
      // Read again for each bone, because the turn just made moved the aimed transform.
      const Vec3 aimPosition = aim->Position();
      const Vec3 aimed = aim->Rotation() * Normalize(axis);
      // The point of the aim ray as far out as the target: turning it onto the target about this bone
      // swings the ray through the target; for the aim transform itself that is exact.
      const Vec3 onRay = aimPosition + aimed * Distance(aimPosition, goal);
      const Vec3 pivot = bone.Position();
      // With the pivot at (0,0,0), the aim at (0,1,0) facing +x and the goal at (3,5,0), onRay is
      // (5,1,0) and the turn about 48 degrees. That leaves an error of under 2 degrees for later
      // bones and passes.
      Quat turn = FromToRotation(onRay - pivot, goal - pivot);
      // The share applies in each pass, so a bone at 0.5 can still cover more than half the way
      // over several.
      const float share = boneWeights.empty() ? 1.0f : Clamp01(boneWeights[i]);
      if (share < 1) turn = Slerp(kIdentity, turn, share);
      bone.SetRotation(glm::normalize(turn * bone.Rotation()));
    }
  }

  for (std::size_t i = 0; i < bones.size(); ++i) {
    Transform& bone = *bones[i];
    // Blending local rotations keeps each bone's mix independent of its parent's.
    if (weight < 1) bone.SetLocalRotation(Slerp(found[i], bone.LocalRotation(), weight));
    KeepFound(bone, found[i]);
  }
}

}  // namespace engine
