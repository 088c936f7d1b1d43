// The two-bone limb solver: bends an upper, a lower and an end bone so that the end reaches a target.
// The bend plane comes from the animated pose (or a bend hint); when it solves is IkSolver's or its owner's.
#pragma once

#include "engine/core/ref.h"
#include "engine/ik/ik_solver.h"
#include "engine/scene/declare.h"

namespace engine {

/// Places the end bone at the target by turning the upper and lower bones in the plane the limb is bent in
/// (towards the bend hint when one is set). A target beyond reach straightens the limb towards it; one
/// closer than the bones allow folds it as far as they go. `weight` moves the goal from where the end was
/// found to the target.
class LimbIK : public IkSolver {
 public:
  /// Fields upper, lower, end, target, targetTransform, weight, rotationWeight, bendHint; their checks.
  static void Declare(TypeBuilder<LimbIK>& t);

  /// The point the end reaches for (used when no target transform is set).
  void SetTarget(Vec3 position) { target = position; }
  /// The target point as last set.
  Vec3 Target() const { return target; }
  /// Reach for this transform's position (and rotation, by rotationWeight) instead; null: the target point.
  void SetTargetTransform(Transform* t) { targetTransform = t; }
  /// How much of the reach is applied, clamped to [0, 1]; 0 leaves the pose as it is.
  void SetWeight(float w) { weight = Clamp01(w); }
  /// The weight now (a fade may be moving it).
  float Weight() const { return weight; }
  /// The first bone (a shoulder or a hip); its position does not move when the limb solves.
  Transform* UpperBone() const { return upper.Get(); }

  /// The upper bone (upper arm, thigh).
  Ref<Transform> upper;
  /// The lower bone (forearm, shin), below the upper one.
  Ref<Transform> lower;
  /// The end bone (hand, foot), below the lower one.
  Ref<Transform> end;
  /// The world point to reach.
  Vec3 target{0, 0, 0};
  /// When set, its position is the target, and its rotation the end bone's by rotationWeight.
  Ref<Transform> targetTransform;
  /// 0: the found pose; 1: the end at the target.
  float weight = 1;
  /// How much the end bone takes the target transform's rotation; 0 keeps its own.
  float rotationWeight = 1;
  /// When set, the limb bends towards this point (a knee or elbow goal) instead of its animated bend.
  Ref<Transform> bendHint;

 protected:
  void Awake() override;
  void Solve() override;

 private:
  Vec3 BendDirection(Vec3 root, Vec3 joint, Vec3 tip, Vec3 toGoal);

  // The last bend plane seen, in the upper bone's parent space: a straight limb bends the way it last did.
  Vec3 lastBendNormal_{0, 0, 0};
};

}  // namespace engine
