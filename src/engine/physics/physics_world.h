// The physics world on Bullet: a fixed-step accumulator fed with scaled frame time (the physics step of each
// frame), the ray and sphere queries, and the registry of live bodies, colliders and joints. The components
// own their parts.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/world_services.h"
#include "engine/math/math.h"
#include "engine/physics/collider.h"
#include "engine/scene/field_traits.h"

class btDiscreteDynamicsWorld;

namespace engine {

class CharacterJoint;
class Rigidbody;

/// Every layer but 2 ("Ignore Raycast"): what a ray tests when the caller names no layers.
inline constexpr uint32_t kDefaultRaycastLayers = ~(1u << 2);
/// Every layer.
inline constexpr uint32_t kAllLayers = ~0u;

/// What a ray met first.
struct RaycastHit {
  Vec3 point;
  Vec3 normal;
  float distance = 0;
  Collider* collider = nullptr;
};

/// The simulation that the physics step of every frame advances. Bullet stays behind this interface.
class PhysicsWorld : public PhysicsStage {
 public:
  /// Most steps one frame may run, so that a long frame cannot spiral.
  static constexpr int kMaxStepsPerFrame = 8;

  PhysicsWorld();
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  /// The physics step: takes kinematic and plain placements from their transforms, adds the scaled frame time
  /// to the accumulator and runs one step of `fixedStep` while it holds one (none while `fixedStep` is 0),
  /// then writes the moved dynamic bodies back to their transforms. Returns the number of steps run.
  int Advance(float scaledDelta, float fixedStep) override;
  /// Steps run since the world was created.
  uint64_t StepCount() const { return steps_; }
  /// Time held in the accumulator, below one fixed step after Advance.
  double Accumulated() const { return accumulator_; }

  /// The nearest hit along the ray within maxDistance on the mask's layers; a ray that starts inside a
  /// collider does not hit it. Placements are those of the last physics step (and of colliders enabled
  /// since).
  bool Raycast(Vec3 origin, Vec3 direction, float maxDistance, LayerMask mask, RaycastHit& hit) const;
  /// Every enabled collider touching the sphere, in a stable order (by when each first took part),
  /// appended to out.
  void OverlapSphere(Vec3 center, float radius, LayerMask mask, std::vector<Collider*>& out) const;

  Vec3 Gravity() const;
  void SetGravity(Vec3 gravity);
  /// Rigid bodies taking part now.
  std::size_t BodyCount() const { return bodies_.size(); }
  /// Colliders taking part now, plain or on a body.
  std::size_t ColliderCount() const { return colliderCount_; }
  /// Joints whose constraint is in the simulation now.
  std::size_t LiveJointCount() const;

 private:
  friend class Collider;
  friend class Rigidbody;
  friend class CharacterJoint;
  struct Bullet;

  // The components report when they start and stop taking part (their OnEnable / OnDisable / OnDestroy).
  void AddCollider(Collider& collider);
  void RemoveCollider(Collider& collider);
  void AddBody(Rigidbody& body);
  void RemoveBody(Rigidbody& body);
  void AddJoint(CharacterJoint& joint);
  void RemoveJoint(CharacterJoint& joint);
  /// Puts every joint whose bodies are both taking part (and one of them dynamic) into the simulation, and
  /// takes the others out.
  void RefreshJoints();
  /// The registered body nearest to the collider's object (itself or an ancestor), or null.
  Rigidbody* FindBodyFor(const Collider& collider) const;
  void AttachPlain(Collider& collider);
  void DetachPlain(Collider& collider);
  void SyncPlacements();
  /// Before each step of `step` seconds: the forces held for it, and the sweeps of fast bodies.
  void ApplyPendingForces(float step);
  void WriteBack();
  /// The Bullet world, for the components that add and remove their own parts.
  btDiscreteDynamicsWorld& DynamicsWorld() const;

  std::unique_ptr<Bullet> bullet_;
  double accumulator_ = 0;
  uint64_t steps_ = 0;
  uint64_t nextSerial_ = 0;
  std::size_t colliderCount_ = 0;
  std::vector<Collider*> plain_;    // colliders without a body, in the order they joined
  std::vector<Rigidbody*> bodies_;  // parents before children, so that write-back moves each once
  std::vector<CharacterJoint*> joints_;
  mutable std::vector<Collider*> found_;  // query scratch, reused
};

}  // namespace engine
