// The aim solver: turns a chain of bones so that an aim transform's local axis points at a target position.
// Which chain, axis and weights is scene data; when it solves is IkSolver's or its owner's.
#pragma once

#include <vector>

#include "engine/core/ref.h"
#include "engine/ik/ik_solver.h"
#include "engine/scene/declare.h"

namespace engine {

/// Aims `axis` of the aim transform at the target by turning the bones, root first, a few times over. Each
/// bone turns about its own position by its share (boneWeights) of what would put the aim ray through the
/// target; the result is blended with the found pose by `weight`.
class AimIK : public IkSolver {
 public:
  /// Fields bones, boneWeights, aimTransform, axis, target, targetTransform, weight, iterations; their
  /// checks.
  static void Declare(TypeBuilder<AimIK>& t);

  /// The point the axis turns to (used when no target transform is set).
  void SetTarget(Vec3 position) { target = position; }
  /// The target point as last set.
  Vec3 Target() const { return target; }
  /// How much of the aim is applied, clamped to [0, 1]; 0 leaves the pose as it is.
  void SetWeight(float w) { weight = Clamp01(w); }
  /// The weight now (a fade may be moving it).
  float Weight() const { return weight; }
  /// The transform whose axis is aimed (a weapon's aim transform); none aims the last bone.
  void SetAimTransform(Transform* t) { aimTransform = t; }
  /// The transform being aimed: aimTransform, else the last bone; null without bones.
  Transform* AimedTransform() const;

  /// The chain, root first; each bone lies below the one before it.
  std::vector<Ref<Transform>> bones;
  /// Each bone's share of the turn in [0, 1]; empty gives every bone 1.
  std::vector<float> boneWeights;
  /// The transform whose axis is aimed; none: the last bone.
  Ref<Transform> aimTransform;
  /// The aimed axis, in the aim transform's own space.
  Vec3 axis{0, 0, 1};
  /// The world point to aim at.
  Vec3 target{0, 0, 0};
  /// When set, its position is the target instead.
  Ref<Transform> targetTransform;
  /// 0: the found pose; 1: the full aim.
  float weight = 1;
  /// Passes over the chain; more converge better when the aim transform sits off the bones.
  int iterations = 3;

  /// Takes room for the chain's found rotations, so that the first solve in play does not allocate.
  void Awake() override;

 protected:
  void Solve() override;

 private:
  // The bones' rotations as found, kept between frames so that a steady solve does not allocate.
  std::vector<Quat> found_;
};

}  // namespace engine
