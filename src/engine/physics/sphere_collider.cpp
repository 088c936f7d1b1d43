// The sphere shape: its radius grows with the largest axis of the object's scale.
// Bullet keeps a sphere's whole radius as its margin, so rays meet it exactly.
#include "engine/physics/sphere_collider.h"

#include <algorithm>

#include "engine/physics/bullet_math.h"
#include "engine/scene/registry.h"

namespace engine {

void SphereCollider::Declare(TypeBuilder<SphereCollider>& t) { t.RS_FIELD(center).RS_FIELD(radius).Min(0); }

std::unique_ptr<btCollisionShape> SphereCollider::BuildShape(Vec3 scale) {
  builtRadius_ = radius * std::max({scale.x, scale.y, scale.z});
  return std::make_unique<btSphereShape>(builtRadius_);
}

bool SphereCollider::ShapeContains(Vec3 local) const {
  return glm::dot(local, local) < builtRadius_ * builtRadius_;
}

}  // namespace engine
