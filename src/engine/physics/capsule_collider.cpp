// The capsule shape: the height counts the caps, as scene data gives it; Bullet wants the distance between
// the cap centres. The radius grows with the larger of the two scale axes across the capsule.
#include "engine/physics/capsule_collider.h"

#include <algorithm>

#include "engine/physics/bullet_math.h"
#include "engine/scene/registry.h"

namespace engine {

void CapsuleCollider::Declare(TypeBuilder<CapsuleCollider>& t) {
  t.RS_FIELD(center)
      .RS_FIELD(radius)
      .Min(0)
      .RS_FIELD(height)
      .Min(0)
      // 0 (x), 1 (y) or 2 (z).
      .RS_FIELD(direction)
      .Range(0, 2);
}

std::unique_ptr<btCollisionShape> CapsuleCollider::BuildShape(Vec3 scale) {
  builtAxis_ = std::clamp(direction, 0, 2);
  const float along = scale[builtAxis_];
  const float across = std::max(scale[(builtAxis_ + 1) % 3], scale[(builtAxis_ + 2) % 3]);
  builtRadius_ = radius * across;
  builtHalfSegment_ = std::max(0.0f, height * along * 0.5f - builtRadius_);
  const float segment = builtHalfSegment_ * 2;
  switch (builtAxis_) {
    case 0:
      return std::make_unique<btCapsuleShapeX>(builtRadius_, segment);
    case 2:
      return std::make_unique<btCapsuleShapeZ>(builtRadius_, segment);
    default:
      return std::make_unique<btCapsuleShape>(builtRadius_, segment);
  }
}

bool CapsuleCollider::ShapeContains(Vec3 local) const {
  Vec3 nearest(0, 0, 0);
  nearest[builtAxis_] = std::clamp(local[builtAxis_], -builtHalfSegment_, builtHalfSegment_);
  const Vec3 d = local - nearest;
  return glm::dot(d, d) < builtRadius_ * builtRadius_;
}

}  // namespace engine
