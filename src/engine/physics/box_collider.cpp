// The box shape: half extents from size and scale, and a margin of 0.001 so that rays meet the real faces
// instead of Bullet's rounded edges.
#include "engine/physics/box_collider.h"

#include "engine/physics/bullet_math.h"
#include "engine/scene/registry.h"

namespace engine {

namespace {
constexpr float kBoxMargin = 0.001f;
}

void BoxCollider::Declare(TypeBuilder<BoxCollider>& t) { t.RS_FIELD(center).RS_FIELD(size).Min(0); }

std::unique_ptr<btCollisionShape> BoxCollider::BuildShape(Vec3 scale) {
  // A box thinner than the margin would turn inside out.
  halfExtents_ = glm::max(size * scale * 0.5f, Vec3(kBoxMargin));
  auto shape = std::make_unique<btBoxShape>(ToBt(halfExtents_));
  shape->setMargin(kBoxMargin);
  return shape;
}

bool BoxCollider::ShapeContains(Vec3 local) const {
  const Vec3 d = glm::abs(local);
  return d.x < halfExtents_.x && d.y < halfExtents_.y && d.z < halfExtents_.z;
}

}  // namespace engine
