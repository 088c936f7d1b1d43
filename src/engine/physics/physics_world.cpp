// The Bullet world, its stepping and the queries. We step one fixed step at a time from our own accumulator:
// Bullet's own sub-stepping misbehaves with a step of 0 and with a cap of 0.
#include "engine/physics/physics_world.h"

#include <algorithm>

#include "engine/physics/bullet_math.h"
#include "engine/physics/bullet_memory.h"
#include "engine/physics/character_joint.h"
#include "engine/physics/rigidbody.h"

namespace engine {

namespace {

// What a Bullet object's user pointer holds.
enum ObjectKind : int { kPlainKind = 1, kBodyKind = 2 };

constexpr int kStaticMask =
    btBroadphaseProxy::AllFilter ^ (btBroadphaseProxy::StaticFilter | btBroadphaseProxy::KinematicFilter);
// Rays longer than this lose float precision along their length.
constexpr float kLongestRay = 1e5f;
// Contact points reported a hair apart still count as touching.
constexpr float kTouchSlop = 1e-5f;

bool Accepts(const Collider* c, LayerMask mask) {
  return c && c->InSimulation() && mask.Contains(c->Layer());
}

// Plain colliders are filtered by layer before any narrow test; a body's colliders one by one as they are
// met.
bool ObjectMayPass(const btBroadphaseProxy* proxy, LayerMask mask) {
  const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
  if (object->getUserIndex() != kPlainKind) return true;
  return Accepts(static_cast<const Collider*>(object->getUserPointer()), mask);
}

Collider* ShapeOwner(const btCollisionShape* shape) {
  return static_cast<Collider*>(shape->getUserPointer());
}

struct NearestRay final : btCollisionWorld::RayResultCallback {
  NearestRay(LayerMask m, Vec3 o) : mask(m), origin(o) {}

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return RayResultCallback::needsCollision(proxy) && ObjectMayPass(proxy, mask);
  }

  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    const btCollisionObject* object = r.m_collisionObject;
    Collider* c = nullptr;
    if (object->getUserIndex() == kPlainKind) {
      c = static_cast<Collider*>(object->getUserPointer());
    } else if (r.m_localShapeInfo) {
      // A compound reports the child it met as the triangle index.
      const auto* compound = static_cast<const btCompoundShape*>(object->getCollisionShape());
      const int child = r.m_localShapeInfo->m_triangleIndex;
      if (child >= 0 && child < compound->getNumChildShapes()) c = ShapeOwner(compound->getChildShape(child));
    }
    if (!Accepts(c, mask)) return m_closestHitFraction;
    // Bullet may report a ray that starts inside a shape as a hit at its start; that collider is not met.
    if (c->ContainsPoint(origin)) return m_closestHitFraction;
    m_closestHitFraction = r.m_hitFraction;
    m_collisionObject = object;
    collider = c;
    normal =
        normalInWorldSpace ? r.m_hitNormalLocal : object->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    return r.m_hitFraction;
  }

  LayerMask mask;
  Vec3 origin;
  Collider* collider = nullptr;
  btVector3 normal{0, 0, 0};
};

struct SphereContacts final : btCollisionWorld::ContactResultCallback {
  SphereContacts(LayerMask m, const btCollisionObject* p, std::vector<Collider*>& f)
      : mask(m), probe(p), found(f) {}

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return ContactResultCallback::needsCollision(proxy) && ObjectMayPass(proxy, mask);
  }

  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int,
                           const btCollisionObjectWrapper* b, int, int) override {
    if (cp.getDistance() > kTouchSlop) return 0;
    // Inside a compound the wrapper carries the child shape that touched.
    const btCollisionObjectWrapper* other = a->getCollisionObject() == probe ? b : a;
    Collider* c = ShapeOwner(other->getCollisionShape());
    // A collider touching at several points is reported once, after the sort.
    if (Accepts(c, mask)) found.push_back(c);
    return 0;
  }

  LayerMask mask;
  const btCollisionObject* probe;
  std::vector<Collider*>& found;
};

int DepthOf(const Transform& t) {
  int depth = 0;
  for (const Transform* p = t.Parent(); p; p = p->Parent()) ++depth;
  return depth;
}

}  // namespace

struct PhysicsWorld::Bullet {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  btSphereShape probeShape{0.5f};
  btCollisionObject probe;
};

// The pool is in place before Bullet's first block (it already is from the program's start; see
// bullet_memory.cpp).
PhysicsWorld::PhysicsWorld()
    : bullet_((InstallBulletMemory(), ReserveBulletMemory(), std::make_unique<Bullet>())) {
  bullet_->world.setGravity(btVector3(0, -9.81f, 0));
  // Plain colliders that move are refreshed one by one; the rest never need a new bounding box.
  bullet_->world.setForceUpdateAllAabbs(false);
  bullet_->probe.setCollisionShape(&bullet_->probeShape);
  found_.reserve(64);
}

PhysicsWorld::~PhysicsWorld() {
  // The world goes last in its owner, but a component that outlives it must not reach back.
  for (CharacterJoint* j : joints_) {
    j->Drop();
    j->world_ = nullptr;
  }
  for (Rigidbody* b : bodies_) {
    b->RemoveFromBullet();
    b->world_ = nullptr;
  }
  for (Collider* c : plain_) bullet_->world.removeCollisionObject(c->plainObject_.get());
  for (Collider* c : plain_) c->world_ = nullptr;
}

int PhysicsWorld::Advance(float scaledDelta, float fixedStep) {
  SyncPlacements();
  if (fixedStep <= 0) return 0;
  accumulator_ += scaledDelta;
  int steps = 0;
  // A tiny allowance keeps 0.02 s of accumulated float time from missing its step by rounding.
  while (accumulator_ + 1e-7 >= fixedStep && steps < kMaxStepsPerFrame) {
    ApplyPendingForces(fixedStep);
    bullet_->world.stepSimulation(fixedStep, 0, fixedStep);
    accumulator_ -= fixedStep;
    ++steps;
  }
  if (steps == kMaxStepsPerFrame && accumulator_ >= fixedStep) accumulator_ = 0;  // drop the backlog
  if (accumulator_ < 0) accumulator_ = 0;
  steps_ += static_cast<uint64_t>(steps);
  if (steps > 0) WriteBack();
  return steps;
}

bool PhysicsWorld::Raycast(Vec3 origin, Vec3 direction, float maxDistance, LayerMask mask,
                           RaycastHit& hit) const {
  const Vec3 dir = Normalize(direction);
  if (dir == kZero || !(maxDistance > 0)) return false;
  const float length = std::min(maxDistance, kLongestRay);
  const btVector3 from = ToBt(origin);
  const btVector3 to = ToBt(origin + dir * length);
  NearestRay ray(mask, origin);
  bullet_->world.rayTest(from, to, ray);
  if (!ray.collider) return false;
  hit.distance = ray.m_closestHitFraction * length;
  hit.point = origin + dir * hit.distance;
  hit.normal = Normalize(FromBt(ray.normal));
  if (Dot(hit.normal, dir) > 0) hit.normal = -hit.normal;
  hit.collider = ray.collider;
  return true;
}

void PhysicsWorld::OverlapSphere(Vec3 center, float radius, LayerMask mask,
                                 std::vector<Collider*>& out) const {
  Bullet& bt = *bullet_;
  bt.probeShape.setUnscaledRadius(std::max(radius, kTouchSlop));
  bt.probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));
  found_.clear();
  SphereContacts contacts(mask, &bt.probe, found_);
  bt.world.contactTest(&bt.probe, contacts);
  std::sort(found_.begin(), found_.end(),
            [](const Collider* a, const Collider* b) { return a->serial_ < b->serial_; });
  out.insert(out.end(), found_.begin(), std::unique(found_.begin(), found_.end()));
}

btDiscreteDynamicsWorld& PhysicsWorld::DynamicsWorld() const { return bullet_->world; }

Vec3 PhysicsWorld::Gravity() const { return FromBt(bullet_->world.getGravity()); }

void PhysicsWorld::SetGravity(Vec3 gravity) {
  bullet_->world.setGravity(ToBt(gravity));
  for (Rigidbody* b : bodies_) b->ApplyMode();
}

std::size_t PhysicsWorld::LiveJointCount() const {
  return static_cast<std::size_t>(
      std::count_if(joints_.begin(), joints_.end(), [](const CharacterJoint* j) { return j->live_; }));
}

// ---- membership ----

void PhysicsWorld::AddCollider(Collider& collider) {
  if (collider.world_) return;
  collider.world_ = this;
  if (collider.serial_ == 0) collider.serial_ = ++nextSerial_;
  ++colliderCount_;
  collider.RefreshShape(false);
  if (Rigidbody* body = FindBodyFor(collider)) {
    body->Attach(collider);
  } else {
    AttachPlain(collider);
  }
}

void PhysicsWorld::RemoveCollider(Collider& collider) {
  if (collider.body_) {
    collider.body_->Detach(collider);
  } else {
    DetachPlain(collider);
  }
  collider.world_ = nullptr;
  --colliderCount_;
}

void PhysicsWorld::AttachPlain(Collider& collider) {
  if (!collider.plainObject_) {
    collider.plainObject_ = std::make_unique<btCollisionObject>();
    collider.plainObject_->setUserPointer(&collider);
    collider.plainObject_->setUserIndex(kPlainKind);
    collider.plainObject_->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
  }
  btCollisionObject& object = *collider.plainObject_;
  object.setCollisionShape(collider.shape_.get());
  Vec3 p;
  Quat q;
  collider.PoseFromTransform(p, q);
  object.setWorldTransform(PoseOf(p, q));
  // Static objects never need the narrow phase against each other.
  object.setActivationState(ISLAND_SLEEPING);
  bullet_->world.addCollisionObject(&object, btBroadphaseProxy::StaticFilter, kStaticMask);
  collider.placed_ = collider.transform().LocalToWorld();
  plain_.push_back(&collider);
}

void PhysicsWorld::DetachPlain(Collider& collider) {
  bullet_->world.removeCollisionObject(collider.plainObject_.get());
  plain_.erase(std::find(plain_.begin(), plain_.end(), &collider));
}

Rigidbody* PhysicsWorld::FindBodyFor(const Collider& collider) const {
  for (const Transform* t = &collider.transform(); t; t = t->Parent()) {
    Rigidbody* body = t->gameObject().GetComponent<Rigidbody>();
    if (body && body->world_ == this) return body;
  }
  return nullptr;
}

void PhysicsWorld::AddBody(Rigidbody& body) {
  if (body.world_) return;
  body.world_ = this;
  body.depth_ = DepthOf(body.transform());
  const auto at = std::upper_bound(bodies_.begin(), bodies_.end(), body.depth_,
                                   [](int depth, const Rigidbody* b) { return depth < b->depth_; });
  bodies_.insert(at, &body);

  const btTransform pose = PoseOf(body.transform().Position(), body.transform().Rotation());
  body.body_->setWorldTransform(pose);
  body.body_->setInterpolationWorldTransform(pose);
  body.motion_->setWorldTransform(pose);

  // Colliders below that stood alone or belonged to a body further up now belong to this one.
  std::vector<Collider*> below;
  body.gameObject().GetComponentsInChildren(below);
  bool gained = false;
  for (Collider* c : below) {
    if (c->world_ != this || c->body_ == &body || FindBodyFor(*c) != &body) continue;
    if (c->body_) {
      c->body_->Detach(*c);
    } else {
      DetachPlain(*c);
    }
    body.colliders_.push_back(c);
    c->body_ = &body;
    gained = true;
  }
  if (gained) {
    body.RebuildShape();
  } else {
    body.ApplyMode();
  }
  body.AddToBullet();
  body.Remember();
  RefreshJoints();
}

void PhysicsWorld::RemoveBody(Rigidbody& body) {
  for (CharacterJoint* j : joints_) {
    if (j->builtOwn_ == &body || j->builtConnected_ == &body) j->Drop();
  }
  body.RemoveFromBullet();
  bodies_.erase(std::find(bodies_.begin(), bodies_.end(), &body));
  body.world_ = nullptr;
  const std::vector<Collider*> orphans = std::move(body.colliders_);
  body.colliders_.clear();
  body.RebuildShape();  // leaves the body with no children that could dangle
  for (Collider* c : orphans) {
    c->body_ = nullptr;
    if (Rigidbody* other = FindBodyFor(*c)) {
      other->Attach(*c);
    } else {
      AttachPlain(*c);
    }
  }
  RefreshJoints();
}

void PhysicsWorld::AddJoint(CharacterJoint& joint) {
  if (joint.world_) return;
  joint.world_ = this;
  joints_.push_back(&joint);
  RefreshJoints();
}

void PhysicsWorld::RemoveJoint(CharacterJoint& joint) {
  joint.Drop();
  joints_.erase(std::find(joints_.begin(), joints_.end(), &joint));
  joint.world_ = nullptr;
}

void PhysicsWorld::RefreshJoints() {
  for (CharacterJoint* j : joints_) {
    Rigidbody* own = j->OwnBody();
    Rigidbody* connected = j->connectedBody.Get();
    const bool toWorld = j->connectedBody.Unchecked() == nullptr;
    const bool ready =
        own && own->inBullet_ && (toWorld || (connected && connected != own && connected->inBullet_));
    if (!ready) {
      j->SetLive(false);
      continue;
    }
    if (j->constraint_ && (j->builtOwn_ != own || j->builtConnected_ != connected)) j->Drop();
    if (!j->constraint_) j->Build(*own, connected);
    // Between two kinematic bodies the constraint has nothing to move.
    j->SetLive(!own->isKinematic || (connected && !connected->isKinematic));
  }
}

// ---- stepping ----

void PhysicsWorld::SyncPlacements() {
  auto& bt = bullet_->world;
  for (Collider* c : plain_) {
    const Mat4& m = c->transform().LocalToWorld();
    if (m == c->placed_) continue;
    btCollisionObject& object = *c->plainObject_;
    if (glm::abs(c->transform().LossyScale()) != c->builtScale_) {
      bt.removeCollisionObject(&object);
      c->RefreshShape(true);
      object.setCollisionShape(c->shape_.get());
      bt.addCollisionObject(&object, btBroadphaseProxy::StaticFilter, kStaticMask);
    }
    Vec3 p;
    Quat q;
    c->PoseFromTransform(p, q);
    object.setWorldTransform(PoseOf(p, q));
    bt.updateSingleAabb(&object);
    c->placed_ = m;
  }
  for (Rigidbody* b : bodies_) b->Pull();
}

void PhysicsWorld::ApplyPendingForces(float step) {
  for (Rigidbody* b : bodies_) b->ApplyPending(step);
}

void PhysicsWorld::WriteBack() {
  auto moved = [](const Rigidbody* b) { return !b->isKinematic && b->inBullet_ && b->body_->isActive(); };
  for (Rigidbody* b : bodies_) {
    if (moved(b)) b->Push();
  }
  // Only now: a parent's write moves its children's transforms too.
  for (Rigidbody* b : bodies_) {
    if (moved(b)) b->Remember();
  }
}

}  // namespace engine
