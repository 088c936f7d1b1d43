// The two-bone limb solver: the law of cosines in the limb's bend plane, and the checks of its scene data.
// Restoring the found pose is IkSolver's.
#include "engine/ik/limb_ik.h"

#include <algorithm>
#include <cmath>

#include "engine/core/transform.h"
#include "engine/scene/registry.h"

namespace engine {

void LimbIK::Declare(TypeBuilder<LimbIK>& t) {
  t.RS_FIELD(upper)
      .Required("the upper bone is the root of the limb")
      .RS_FIELD(lower)
      .Required("the lower bone is the limb's middle joint")
      .RS_FIELD(end)
      .Required("the end bone is what reaches the target")
      .RS_FIELD(target)
      .RS_FIELD(targetTransform)
      .RS_FIELD(weight)
      .Range(0, 1)
      .RS_FIELD(rotationWeight)
      .Range(0, 1)
      .RS_FIELD(bendHint)
      .RS_OP(UpdateSolver)
      .RS_OP(SetWeight)
      .Check([](const LimbIK& s, Validation& v) {
        if (!s.lower->IsChildOf(s.upper.Get()) || s.lower.Get() == s.upper.Get()) {
          v.Error(s, "lower", "the lower bone does not lie below the upper bone");
        }
        if (!s.end->IsChildOf(s.lower.Get()) || s.end.Get() == s.lower.Get()) {
          v.Error(s, "end", "the end bone does not lie below the lower bone");
        }
      });
}

Vec3 LimbIK::BendDirection(Vec3 root, Vec3 joint, Vec3 tip, Vec3 toGoal) {
  if (bendHint) {
    const Vec3 towardsHint = Normalize(ProjectOnPlane(bendHint->Position() - root, toGoal));
    if (towardsHint != kZero) return towardsHint;
  }
  Transform* parent = upper->Parent();
  Vec3 normal = Normalize(Cross(joint - root, tip - joint));
  if (normal != kZero) {
    lastBendNormal_ = parent ? parent->InverseTransformDirection(normal) : normal;
  } else if (lastBendNormal_ != kZero) {
    normal = parent ? parent->TransformDirection(lastBendNormal_) : lastBendNormal_;
  }
  Vec3 bend = Normalize(Cross(toGoal, normal));
  if (bend != kZero) return bend;
  // A limb that is straight and has never been bent: any side across the goal, taken from the upper bone's
  // own axes so it turns with the body.
  const Quat q = upper->Rotation();
  for (const Vec3& axis : {Right(q), Forward(q), Up(q)}) {
    bend = Normalize(ProjectOnPlane(axis, toGoal));
    if (bend != kZero) return bend;
  }
  return kZero;
}

void LimbIK::Awake() { ReserveFound(3); }  // the upper and lower bones and the end

void LimbIK::Solve() {
  if (weight <= 0 || !upper || !lower || !end) return;
  Transform& a = *upper;
  Transform& b = *lower;
  Transform& c = *end;
  const Quat foundUpper = a.LocalRotation();
  const Quat foundLower = b.LocalRotation();
  const Quat foundEnd = c.LocalRotation();

  const Vec3 root = a.Position();
  const Vec3 joint = b.Position();
  const Vec3 tip = c.Position();
  const float upperLength = Distance(root, joint);
  const float lowerLength = Distance(joint, tip);
  if (upperLength <= kNormalizeEpsilon || lowerLength <= kNormalizeEpsilon) return;

  const Vec3 aimed = targetTransform ? targetTransform->Position() : target;
  const Vec3 goal = LerpUnclamped(tip, aimed, weight);
  // A goal on the root has no direction: keep reaching the way the limb points.
  Vec3 toGoal = Normalize(goal - root);
  if (toGoal == kZero) toGoal = Normalize(tip - root);
  if (toGoal == kZero) toGoal = Normalize(joint - root);
  const float reach =
      Clamp(Distance(root, goal), std::abs(upperLength - lowerLength), upperLength + lowerLength);
  const Vec3 bend = BendDirection(root, joint, tip, toGoal);

  // Law of cosines at the root, in double: near full reach the sine comes from 1 - cos² and float rounding
  // there would bend a straight limb visibly. A fully folded limb of equal bones (reach 0) puts the joint
  // straight out to the side.
  double cosRoot = 0;
  if (reach >= upperLength + lowerLength) {
    cosRoot = 1;
  } else if (reach > kNormalizeEpsilon) {
    const double u = upperLength, l = lowerLength, r = reach;
    cosRoot = std::clamp((u * u + r * r - l * l) / (2 * u * r), -1.0, 1.0);
  }
  const float sinRoot = static_cast<float>(std::sqrt(std::max(0.0, 1 - cosRoot * cosRoot)));
  const Vec3 newJoint =
      root + toGoal * (upperLength * static_cast<float>(cosRoot)) + bend * (upperLength * sinRoot);
  const Vec3 newTip = root + toGoal * reach;

  a.SetRotation(glm::normalize(FromToRotation(joint - root, newJoint - root) * a.Rotation()));
  const Vec3 jointNow = b.Position();
  b.SetRotation(glm::normalize(FromToRotation(c.Position() - jointNow, newTip - jointNow) * b.Rotation()));
  if (targetTransform && rotationWeight > 0) {
    c.SetRotation(RotationBlend(c.Rotation(), targetTransform->Rotation(), rotationWeight * weight));
  }

  KeepFound(a, foundUpper);
  KeepFound(b, foundLower);
  if (targetTransform && rotationWeight > 0) KeepFound(c, foundEnd);
}

}  // namespace engine
