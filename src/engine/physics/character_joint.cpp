// The character joint on Bullet's cone-twist constraint. The connected body is Bullet's first body, so that
// twist and swing are the own body's turn relative to it; the uneven twist range is centred by turning the
// connected frame by the middle of the range. When the constraint acts is the physics world's.
#include "engine/physics/character_joint.h"

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/physics/bullet_math.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/registry.h"

namespace engine {

namespace {

// The joint's frame in the own body's space: x along the twist axis, z along swing axis 1 (the limit Bullet
// keeps about z is its first swing span), y completing the frame.
btMatrix3x3 JointBasis(Vec3 axis, Vec3 swingAxis) {
  Vec3 x = Normalize(axis);
  if (x == kZero) x = kRight;
  Vec3 z = Normalize(swingAxis - x * Dot(swingAxis, x));
  if (z == kZero) z = Normalize(Cross(x, std::abs(x.y) < 0.9f ? kUp : kRight));
  const Vec3 y = Cross(z, x);
  return btMatrix3x3(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z);
}

}  // namespace

void CharacterJoint::Declare(TypeBuilder<CharacterJoint>& t) {
  t.RS_FIELD(connectedBody)
      .RS_FIELD(anchor)
      .RS_FIELD(axis)
      .RS_FIELD(swingAxis)
      // Degrees: a twist turns at most half a turn either way, a swing cone opens at most to a half sphere.
      .RS_FIELD(lowTwistLimit)
      .Range(-180, 180)
      .RS_FIELD(highTwistLimit)
      .Range(-180, 180)
      .RS_FIELD(swing1Limit)
      .Range(0, 180)
      .RS_FIELD(swing2Limit)
      .Range(0, 180)
      .Check([](const CharacterJoint& j, Validation& v) {
        if (!j.gameObject().GetComponent<Rigidbody>())
          v.Error(j, "connectedBody", "needs a Rigidbody on its own object");
        if (j.lowTwistLimit > j.highTwistLimit) v.Error(j, "lowTwistLimit", "must not exceed highTwistLimit");
      });
}

CharacterJoint::CharacterJoint() = default;

CharacterJoint::~CharacterJoint() {
  if (world_) world_->RemoveJoint(*this);
}

Rigidbody* CharacterJoint::OwnBody() const { return gameObject().GetComponent<Rigidbody>(); }

void CharacterJoint::OnEnable() { world().physics().AddJoint(*this); }

void CharacterJoint::OnDisable() {
  if (world_) world_->RemoveJoint(*this);
}

void CharacterJoint::OnDestroy() {
  if (world_) world_->RemoveJoint(*this);
}

void CharacterJoint::Build(Rigidbody& own, Rigidbody* connected) {
  const Vec3 scale = own.transform().LossyScale();
  const btTransform ownFrame(JointBasis(axis, swingAxis), ToBt(anchor * scale));
  const float low = lowTwistLimit * kDegToRad;
  const float high = highTwistLimit * kDegToRad;
  const btTransform centreTwist(btQuaternion(btVector3(1, 0, 0), (low + high) * 0.5f));
  const btTransform jointInWorld = own.body_->getWorldTransform() * ownFrame;
  btTransform connectedFrame = jointInWorld * centreTwist;
  if (connected) connectedFrame = connected->body_->getWorldTransform().inverse() * connectedFrame;
  btRigidBody& first = connected ? *connected->body_ : btTypedConstraint::getFixedBody();
  constraint_ = std::make_unique<btConeTwistConstraint>(first, *own.body_, connectedFrame, ownFrame);
  constraint_->setLimit(swing1Limit * kDegToRad, swing2Limit * kDegToRad, std::abs(high - low) * 0.5f);
  builtOwn_ = &own;
  builtConnected_ = connected;
}

void CharacterJoint::SetLive(bool live) {
  if (live == live_ || !constraint_ || !world_) return;
  if (live) {
    world_->DynamicsWorld().addConstraint(constraint_.get(), true);  // linked bodies do not collide
  } else {
    world_->DynamicsWorld().removeConstraint(constraint_.get());
  }
  live_ = live;
}

void CharacterJoint::Drop() {
  SetLive(false);
  constraint_.reset();
  builtOwn_ = nullptr;
  builtConnected_ = nullptr;
}

}  // namespace engine
