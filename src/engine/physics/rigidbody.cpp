// One Bullet body per rigid body: a compound of its attached colliders, the kinematic/dynamic switch,
// forces held until the next step, and the pose exchange with the transform. The stepping is the world's.
#include "engine/physics/rigidbody.h"

#include <algorithm>
#include <cmath>

#include "engine/core/world.h"
#include "engine/physics/bullet_math.h"
#include "engine/physics/bullet_memory.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/registry.h"

namespace engine {

namespace {

// Bullet's own sleep thresholds (0.8 units/s) would freeze slow tumbling debris.
constexpr float kSleepLinear = 0.05f;
constexpr float kSleepAngular = 0.05f;
constexpr float kMinMass = 1e-6f;
constexpr int kKinematicMask =
    btBroadphaseProxy::AllFilter ^ (btBroadphaseProxy::StaticFilter | btBroadphaseProxy::KinematicFilter);

// Damping per second as Bullet's factor per step: (1 - d)^dt = exp(-drag dt).
float DampingFactor(float perSecond) { return perSecond > 0 ? 1.0f - std::exp(-perSecond) : 0.0f; }

}  // namespace

void Rigidbody::Declare(TypeBuilder<Rigidbody>& t) {
  t.RS_FIELD(mass)
      .Positive()
      .RS_FIELD(drag)
      .Min(0)
      .RS_FIELD(angularDrag)
      .Min(0)
      .RS_FIELD(useGravity)
      .RS_FIELD(isKinematic)
      .Computed("velocity", "vector", [](const Rigidbody& r) { return r.Velocity(); });
}

// A body's Bullet parts are made with the component, maybe before any world: the pool goes in first.
Rigidbody::Rigidbody()
    : compound_((InstallBulletMemory(), std::make_unique<btCompoundShape>())),
      motion_(std::make_unique<btDefaultMotionState>()) {
  btRigidBody::btRigidBodyConstructionInfo info(1, motion_.get(), compound_.get(),
                                                btVector3(0.1f, 0.1f, 0.1f));
  body_ = std::make_unique<btRigidBody>(info);
  body_->setUserPointer(this);
}

Rigidbody::~Rigidbody() { Leave(); }

Vec3 Rigidbody::Velocity() const { return FromBt(body_->getLinearVelocity()); }

void Rigidbody::SetVelocity(Vec3 velocity) {
  body_->setLinearVelocity(ToBt(velocity));
  if (inBullet_ && !isKinematic) body_->activate(true);
}

Vec3 Rigidbody::AngularVelocity() const { return FromBt(body_->getAngularVelocity()); }

void Rigidbody::SetAngularVelocity(Vec3 velocity) {
  body_->setAngularVelocity(ToBt(velocity));
  if (inBullet_ && !isKinematic) body_->activate(true);
}

void Rigidbody::SetKinematic(bool kinematic) {
  if (kinematic == isKinematic) return;
  isKinematic = kinematic;
  if (!world_) return;  // applied when it joins
  RemoveFromBullet();
  // Either way the body starts its new life where its transform is, at rest: a bone animated until now
  // keeps the animated pose and does not fly off with the speed the animation gave it.
  const btTransform pose = PoseOf(transform().Position(), transform().Rotation());
  body_->setWorldTransform(pose);
  body_->setInterpolationWorldTransform(pose);
  motion_->setWorldTransform(pose);
  body_->setLinearVelocity(btVector3(0, 0, 0));
  body_->setAngularVelocity(btVector3(0, 0, 0));
  body_->setInterpolationLinearVelocity(btVector3(0, 0, 0));
  body_->setInterpolationAngularVelocity(btVector3(0, 0, 0));
  body_->clearForces();
  pendingForce_ = pendingTorque_ = Vec3(0);
  hasPending_ = false;
  ApplyMode();
  AddToBullet();
  Remember();
  world_->RefreshJoints();
}

void Rigidbody::SetMass(float value) {
  mass = value;
  ApplyMode();
}

void Rigidbody::SetUseGravity(bool value) {
  useGravity = value;
  ApplyMode();
}

void Rigidbody::SetDrag(float linear, float angular) {
  drag = linear;
  angularDrag = angular;
  ApplyMode();
}

void Rigidbody::AddForce(Vec3 force, ForceMode mode) {
  if (isKinematic) return;
  switch (mode) {
    case ForceMode::Force:
      pendingForce_ += force;
      hasPending_ = true;
      break;
    case ForceMode::Acceleration:
      pendingForce_ += force * std::max(mass, kMinMass);
      hasPending_ = true;
      break;
    case ForceMode::Impulse:
      body_->setLinearVelocity(body_->getLinearVelocity() + ToBt(force / std::max(mass, kMinMass)));
      break;
    case ForceMode::VelocityChange:
      body_->setLinearVelocity(body_->getLinearVelocity() + ToBt(force));
      break;
  }
  if (inBullet_) body_->activate(true);
}

void Rigidbody::AddForceAtPosition(Vec3 force, Vec3 position, ForceMode mode) {
  if (isKinematic) return;
  const Vec3 arm = position - transform().Position();
  const float m = std::max(mass, kMinMass);
  switch (mode) {
    case ForceMode::Force:
    case ForceMode::Acceleration: {
      const Vec3 f = mode == ForceMode::Force ? force : force * m;
      pendingForce_ += f;
      pendingTorque_ += Cross(arm, f);
      hasPending_ = true;
      break;
    }
    case ForceMode::Impulse:
    case ForceMode::VelocityChange: {
      const Vec3 impulse = mode == ForceMode::Impulse ? force : force * m;
      body_->setLinearVelocity(body_->getLinearVelocity() + ToBt(impulse / m));
      // The turn needs the inertia, which the body has once it takes part.
      if (inBullet_) body_->applyTorqueImpulse(ToBt(Cross(arm, impulse)));
      break;
    }
  }
  if (inBullet_) body_->activate(true);
}

void Rigidbody::AddExplosionForce(float force, Vec3 position, float radius, float upwardsModifier,
                                  ForceMode mode) {
  const Vec3 centre = transform().Position();
  const float distance = Distance(centre, position);
  if (radius > 0 && distance > radius) return;
  const float falloff = radius > 0 ? 1.0f - distance / radius : 1.0f;
  const Vec3 direction = Normalize(centre - (position - kUp * upwardsModifier));
  AddForce(direction * (force * falloff), mode);
}

void Rigidbody::SetContinuousCollision(bool on) {
  continuous_ = on;
  ApplyMode();
}

bool Rigidbody::IsSleeping() const { return inBullet_ && body_->getActivationState() == ISLAND_SLEEPING; }

void Rigidbody::WakeUp() {
  if (inBullet_ && !isKinematic) body_->activate(true);
}

void Rigidbody::OnEnable() { world().physics().AddBody(*this); }

void Rigidbody::OnDisable() { Leave(); }

void Rigidbody::OnDestroy() { Leave(); }

void Rigidbody::Leave() {
  if (world_) world_->RemoveBody(*this);
}

void Rigidbody::Attach(Collider& collider) {
  colliders_.push_back(&collider);
  collider.body_ = this;
  RebuildShape();
}

void Rigidbody::Detach(Collider& collider) {
  colliders_.erase(std::find(colliders_.begin(), colliders_.end(), &collider));
  collider.body_ = nullptr;
  RebuildShape();
}

void Rigidbody::RebuildShape() {
  // Bullet keeps pairs and contact points per shape: the body leaves while its shape is swapped.
  const bool was = inBullet_;
  RemoveFromBullet();
  auto fresh = std::make_unique<btCompoundShape>(true, static_cast<int>(colliders_.size()));
  const btTransform toBody = PoseOf(transform().Position(), transform().Rotation()).inverse();
  for (Collider* c : colliders_) {
    c->RefreshShape(false);
    Vec3 p;
    Quat q;
    c->PoseFromTransform(p, q);
    fresh->addChildShape(toBody * PoseOf(p, q), c->shape_.get());
    c->placed_ = c->transform().LocalToWorld();
  }
  body_->setCollisionShape(fresh.get());
  compound_ = std::move(fresh);
  ApplyMode();
  if (was) AddToBullet();
}

void Rigidbody::ApplyMode() {
  int flags = body_->getCollisionFlags();
  if (isKinematic) {
    body_->setMassProps(0, btVector3(0, 0, 0));
    // setMassProps(0) marks the body static, and Bullet never moves static bodies from their motion state.
    flags = (flags | btCollisionObject::CF_KINEMATIC_OBJECT) & ~btCollisionObject::CF_STATIC_OBJECT;
    body_->setCollisionFlags(flags);
    body_->setActivationState(DISABLE_DEACTIVATION);
  } else {
    const float m = std::max(mass, kMinMass);
    btVector3 inertia(0.1f * m, 0.1f * m, 0.1f * m);  // a body without colliders turns like a small ball
    if (compound_->getNumChildShapes() > 0) compound_->calculateLocalInertia(m, inertia);
    body_->setCollisionFlags(flags & ~btCollisionObject::CF_KINEMATIC_OBJECT);
    body_->setMassProps(m, inertia);
    body_->forceActivationState(ACTIVE_TAG);
    body_->setDeactivationTime(0);
  }
  body_->updateInertiaTensor();
  if (useGravity && !isKinematic) {
    body_->setFlags(body_->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
    if (world_) body_->setGravity(world_->DynamicsWorld().getGravity());
  } else {
    body_->setFlags(body_->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    body_->setGravity(btVector3(0, 0, 0));
  }
  body_->setDamping(DampingFactor(drag), DampingFactor(angularDrag));
  body_->setSleepingThresholds(kSleepLinear, kSleepAngular);
  ApplyContinuous();
}

void Rigidbody::ApplyContinuous() {
  float radius = 0;
  if (continuous_ && compound_->getNumChildShapes() > 0) {
    // The sweep sphere fits the shape's narrowest side, or the body would stop short of what it touches; the
    // sweep runs once a step moves the body more than that radius.
    btVector3 lo;
    btVector3 hi;
    btTransform identity;
    identity.setIdentity();
    compound_->getAabb(identity, lo, hi);
    const btVector3 half = (hi - lo) * 0.5f;
    radius = std::min({half.x(), half.y(), half.z()});
  }
  body_->setCcdMotionThreshold(radius);
  body_->setCcdSweptSphereRadius(radius);
}

void Rigidbody::AddToBullet() {
  if (!world_ || inBullet_) return;
  if (isKinematic) {
    world_->DynamicsWorld().addRigidBody(body_.get(), btBroadphaseProxy::KinematicFilter, kKinematicMask);
  } else {
    world_->DynamicsWorld().addRigidBody(body_.get(), btBroadphaseProxy::DefaultFilter,
                                         btBroadphaseProxy::AllFilter);
  }
  inBullet_ = true;
}

void Rigidbody::RemoveFromBullet() {
  if (!inBullet_) return;
  world_->DynamicsWorld().removeRigidBody(body_.get());
  inBullet_ = false;
}

void Rigidbody::Pull() {
  auto& bt = world_->DynamicsWorld();
  const Mat4& m = transform().LocalToWorld();
  if (m != synced_) {
    const btTransform pose = PoseOf(transform().Position(), transform().Rotation());
    // The motion state feeds the next step; the world transform lets queries see the move before it.
    motion_->setWorldTransform(pose);
    body_->setWorldTransform(pose);
    if (!isKinematic) {
      body_->setInterpolationWorldTransform(pose);
      body_->activate(true);
    }
    bt.updateSingleAabb(body_.get());
    synced_ = m;
  }
  bool reshape = false;
  bool moved = false;
  for (std::size_t i = 0; i < colliders_.size(); ++i) {
    Collider* c = colliders_[i];
    const Mat4& cm = c->transform().LocalToWorld();
    if (cm == c->placed_) continue;
    if (glm::abs(c->transform().LossyScale()) != c->builtScale_) {
      reshape = true;
      continue;
    }
    c->placed_ = cm;
    if (&c->gameObject() == &gameObject()) continue;  // rides with the body
    Vec3 p;
    Quat q;
    c->PoseFromTransform(p, q);
    const btTransform toBody = PoseOf(transform().Position(), transform().Rotation()).inverse();
    compound_->updateChildTransform(static_cast<int>(i), toBody * PoseOf(p, q), false);
    moved = true;
  }
  if (reshape) {
    RebuildShape();
  } else if (moved) {
    compound_->recalculateLocalAabb();
    bt.updateSingleAabb(body_.get());
  }
}

void Rigidbody::Push() {
  const btTransform& pose = body_->getWorldTransform();
  transform().SetPositionAndRotation(FromBt(pose.getOrigin()), FromBt(pose.getRotation()));
}

void Rigidbody::Remember() {
  synced_ = transform().LocalToWorld();
  for (Collider* c : colliders_) c->placed_ = c->transform().LocalToWorld();
}

void Rigidbody::ApplyPending(float step) {
  if (hasPending_) {
    if (!isKinematic && inBullet_) {
      body_->applyCentralForce(ToBt(pendingForce_));
      body_->applyTorque(ToBt(pendingTorque_));
      body_->activate(true);
    }
    pendingForce_ = pendingTorque_ = Vec3(0);
    hasPending_ = false;
  }
  if (continuous_ && !isKinematic && inBullet_) SweepContinuous(step);
}

namespace {

// The nearest static or kinematic collider a sweep meets, the sweeping body itself and what does not collide
// with it left out.
struct NearestOther : btCollisionWorld::ClosestConvexResultCallback {
  NearestOther(const btCollisionObject* me, const btVector3& from, const btVector3& to)
      : ClosestConvexResultCallback(from, to), me_(me) {
    m_collisionFilterGroup = btBroadphaseProxy::DefaultFilter;
    m_collisionFilterMask = btBroadphaseProxy::StaticFilter | btBroadphaseProxy::KinematicFilter;
  }
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const auto* other = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (other == me_ || !other->hasContactResponse() || !me_->checkCollideWith(other)) return false;
    return ClosestConvexResultCallback::needsCollision(proxy);
  }
  const btCollisionObject* me_;
};

}  // namespace

void Rigidbody::SweepContinuous(float step) {
  const btScalar radius = body_->getCcdSweptSphereRadius();
  if (radius <= 0 || step <= 0 || !body_->isActive()) return;
  // Bullet sweeps only convex bodies itself, and every body here is a compound of its colliders, so the
  // sweep is done before the step, on the velocity the step will reach.
  const btVector3 v = body_->getLinearVelocity();
  const btVector3 reached = v + (body_->getTotalForce() * body_->getInvMass() + body_->getGravity()) * step;
  const btVector3 motion = reached * step;
  if (motion.length2() <= radius * radius) return;
  btTransform from = body_->getWorldTransform();
  from.setRotation(btQuaternion::getIdentity());
  btTransform to = from;
  to.setOrigin(from.getOrigin() + motion);
  btSphereShape sphere(radius);
  NearestOther nearest(body_.get(), from.getOrigin(), to.getOrigin());
  world_->DynamicsWorld().convexSweepTest(&sphere, from, to, nearest);
  if (!nearest.hasHit()) return;
  btVector3 normal = nearest.m_hitNormalWorld;
  if (normal.fuzzyZero()) return;
  normal.normalize();
  if (normal.dot(motion) > 0) normal = -normal;
  const btScalar approach = reached.dot(normal);  // below 0 while moving into the surface
  if (approach >= 0) return;
  // Only the approach is slowed: the step ends at the touch, and sliding along the surface goes on.
  body_->setLinearVelocity(v + normal * (approach * nearest.m_closestHitFraction - approach));
}

}  // namespace engine
