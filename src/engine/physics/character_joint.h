// A character joint: ties the body on its object to a connected body (or to the world) with swing and twist
// limits, on Bullet's cone-twist constraint. When the constraint is in the simulation is the physics world's.
#pragma once

#include <memory>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/math/math.h"
#include "engine/scene/declare.h"

class btConeTwistConstraint;

namespace engine {

class PhysicsWorld;
class Rigidbody;

/// Keeps the own body's anchor on the connected body and limits how far it may turn from the pose the two
/// had when the joint was first tied.
class CharacterJoint : public Component {
 public:
  static void Declare(TypeBuilder<CharacterJoint>& t);

  CharacterJoint();
  ~CharacterJoint() override;

  /// The rigid body on the joint's own object, or null.
  Rigidbody* OwnBody() const;
  /// True while the constraint acts in the simulation (both bodies take part and one is dynamic).
  bool Live() const { return live_; }

  /// When enabled: the joint may act once its bodies take part.
  void OnEnable() override;
  /// When disabled: the joint stops acting.
  void OnDisable() override;
  /// When destroyed: the joint stops acting.
  void OnDestroy() override;

  Ref<Rigidbody> connectedBody;  ///< the body held to; none ties the own body to the world
  Vec3 anchor{0, 0, 0};          ///< the pivot in the own object's space
  Vec3 axis{1, 0, 0};            ///< the twist axis in the own object's space
  Vec3 swingAxis{0, 1, 0};       ///< the axis of swing 1 in the own object's space
  float lowTwistLimit = -20;     ///< degrees of twist about `axis`, lower bound
  float highTwistLimit = 70;     ///< degrees of twist about `axis`, upper bound
  float swing1Limit = 40;        ///< degrees of swing about `swingAxis`, either way
  float swing2Limit = 40;        ///< degrees of swing about the third axis, either way

 private:
  friend class PhysicsWorld;

  /// Ties the constraint from the bodies' current placements.
  void Build(Rigidbody& own, Rigidbody* connected);
  /// Takes the constraint out of the simulation and forgets it.
  void Drop();
  void SetLive(bool live);

  std::unique_ptr<btConeTwistConstraint> constraint_;
  PhysicsWorld* world_ = nullptr;
  Rigidbody* builtOwn_ = nullptr;
  Rigidbody* builtConnected_ = nullptr;
  bool live_ = false;
};

}  // namespace engine
