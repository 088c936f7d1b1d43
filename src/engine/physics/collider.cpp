// Taking part in the simulation for every collider kind: joining the attached body or standing alone, and
// the shape's placement. The shape itself is each kind's; queries are the physics world's.
#include "engine/physics/collider.h"

#include <algorithm>

#include "engine/core/world.h"
#include "engine/physics/bullet_math.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"

namespace engine {

Collider::Collider() = default;

Collider::~Collider() { Leave(); }

Rigidbody* Collider::AttachedRigidbody() const {
  for (const Transform* t = &transform(); t; t = t->Parent()) {
    Rigidbody* body = t->gameObject().GetComponent<Rigidbody>();
    if (body && body->Enabled()) return body;
  }
  return nullptr;
}

bool Collider::ContainsPoint(Vec3 worldPoint) const {
  if (!world_ || !shape_) return false;
  btTransform placement;
  if (body_) {
    const auto it = std::find(body_->colliders_.begin(), body_->colliders_.end(), this);
    if (it == body_->colliders_.end()) return false;
    const int index = static_cast<int>(it - body_->colliders_.begin());
    placement = body_->body_->getWorldTransform() * body_->compound_->getChildTransform(index);
  } else {
    placement = plainObject_->getWorldTransform();
  }
  return ShapeContains(FromBt(placement.invXform(ToBt(worldPoint))));
}

void Collider::Reshape() {
  if (!world_) return;
  if (body_) {
    // The old shape may only go once Bullet no longer holds the body.
    const bool was = body_->inBullet_;
    body_->RemoveFromBullet();
    RefreshShape(true);
    body_->RebuildShape();
    if (was) body_->AddToBullet();
  } else {
    world_->DetachPlain(*this);
    RefreshShape(true);
    world_->AttachPlain(*this);
  }
}

void Collider::OnEnable() { world().physics().AddCollider(*this); }

void Collider::OnDisable() { Leave(); }

void Collider::OnDestroy() { Leave(); }

void Collider::Leave() {
  if (world_) world_->RemoveCollider(*this);
}

bool Collider::RefreshShape(bool force) {
  const Vec3 scale = glm::abs(transform().LossyScale());
  if (!force && shape_ && scale == builtScale_) return false;
  shape_ = BuildShape(scale);
  shape_->setUserPointer(this);
  builtScale_ = scale;
  return true;
}

void Collider::PoseFromTransform(Vec3& position, Quat& rotation) const {
  rotation = transform().Rotation();
  position = transform().TransformPoint(center);
}

}  // namespace engine
