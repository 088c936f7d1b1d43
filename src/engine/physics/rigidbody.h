// A rigid body: mass, kinematic flag, gravity, damping, velocity and forces on one Bullet body whose shape
// is made of the colliders attached to it. When it steps and which queries see it is the physics world's.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/math/math.h"
#include "engine/scene/declare.h"

class btCompoundShape;
class btDefaultMotionState;
class btRigidBody;

namespace engine {

class Collider;
class PhysicsWorld;

/// How AddForce acts on the body.
enum class ForceMode {
  Force,          ///< a force over the next step, divided by the mass
  Acceleration,   ///< an acceleration over the next step, the mass ignored
  Impulse,        ///< a change of momentum now, divided by the mass
  VelocityChange  ///< a change of velocity now, the mass ignored
};

/// A body moved by the simulation (dynamic) or by its transform (kinematic).
class Rigidbody : public Component {
 public:
  static void Declare(TypeBuilder<Rigidbody>& t);

  Rigidbody();
  ~Rigidbody() override;

  /// World velocity, units per second of game time.
  Vec3 Velocity() const;
  void SetVelocity(Vec3 velocity);
  /// World angular velocity, radians per second.
  Vec3 AngularVelocity() const;
  void SetAngularVelocity(Vec3 velocity);
  bool IsKinematic() const { return isKinematic; }
  /// Switches between following the transform and being simulated; dynamic bodies start from the current
  /// pose at rest.
  void SetKinematic(bool kinematic);
  float Mass() const { return mass; }
  void SetMass(float value);
  bool UseGravity() const { return useGravity; }
  void SetUseGravity(bool value);
  /// Linear and angular damping per second.
  void SetDrag(float linear, float angular);
  /// Adds a force through the body's centre; ignored by kinematic bodies. Force and Acceleration apply at the
  /// next physics step, also when this frame runs none.
  void AddForce(Vec3 force, ForceMode mode = ForceMode::Force);
  /// Adds a force at a world point, which also turns the body.
  void AddForceAtPosition(Vec3 force, Vec3 position, ForceMode mode = ForceMode::Force);
  /// Pushes the body's centre away from `position` with `force` falling off linearly to 0 at `radius`
  /// (any distance when radius is 0); the push comes from `upwardsModifier` below the explosion.
  void AddExplosionForce(float force, Vec3 position, float radius, float upwardsModifier = 0,
                         ForceMode mode = ForceMode::Force);
  /// Sweeps the body's motion in each step against static and kinematic colliders (continuous collision
  /// detection), so that a fast body cannot pass through a thin wall or roof within a step. The sweep uses a
  /// sphere about the body's origin as wide as the shape's narrowest side (a bone's origin sits on its
  /// capsule's axis), sized again whenever the shape changes; a step that would carry it into something ends
  /// where it touches, and contact takes over.
  void SetContinuousCollision(bool on);
  bool ContinuousCollision() const { return continuous_; }
  /// True while the simulation lets the resting body sleep.
  bool IsSleeping() const;
  /// Wakes a sleeping body.
  void WakeUp();
  /// True while the body takes part in the simulation.
  bool InSimulation() const { return world_ != nullptr; }
  /// The colliders that make up the body's shape, in the order they joined.
  const std::vector<Collider*>& AttachedColliders() const { return colliders_; }

  /// When enabled: joins the simulation at the transform's placement and gathers its colliders.
  void OnEnable() override;
  /// When disabled: leaves the simulation at once; its colliders go to the next body up or become plain.
  void OnDisable() override;
  /// When destroyed: leaves the simulation at once.
  void OnDestroy() override;

  float mass = 1;             ///< of the whole body
  float drag = 0;             ///< linear damping per second
  float angularDrag = 0.05f;  ///< angular damping per second
  bool useGravity = true;     ///< falls under the world's gravity while dynamic
  bool isKinematic = false;   ///< follows its transform instead of the simulation

 private:
  friend class PhysicsWorld;
  friend class Collider;
  friend class CharacterJoint;

  void Attach(Collider& collider);
  void Detach(Collider& collider);
  /// Rebuilds the compound shape from the attached colliders and the mass properties from it.
  void RebuildShape();
  void ApplyMode();
  /// The sweep of continuous collision detection, sized for the current shape (off when not asked for).
  void ApplyContinuous();
  void AddToBullet();
  void RemoveFromBullet();
  /// Before a step: takes the placement from the transform when it changed (kinematic, or a dynamic body
  /// that game code moved), and the placements of colliders on child objects.
  void Pull();
  /// After the steps: writes the simulated pose of a dynamic body to its transform.
  void Push();
  void Remember();
  /// Before a step of `step` seconds: applies the held forces, then the continuous sweep.
  void ApplyPending(float step);
  /// Sweeps the sphere inside the shape along the motion the coming step would make, and slows the
  /// approach so that the step ends where the sphere first touches something static or kinematic.
  void SweepContinuous(float step);
  void Leave();

  std::unique_ptr<btCompoundShape> compound_;
  std::unique_ptr<btDefaultMotionState> motion_;
  std::unique_ptr<btRigidBody> body_;
  std::vector<Collider*> colliders_;  // in the compound's child order
  PhysicsWorld* world_ = nullptr;
  bool inBullet_ = false;
  int depth_ = 0;
  Mat4 synced_{0};  // the transform's world matrix when the simulation last agreed with it
  Vec3 pendingForce_{0, 0, 0};
  Vec3 pendingTorque_{0, 0, 0};
  bool hasPending_ = false;
  bool continuous_ = false;
};

}  // namespace engine
