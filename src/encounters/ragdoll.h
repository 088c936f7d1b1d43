// The physical skeleton of a character model: its bones' bodies and colliders, kinematic under the animation
// while the character lives and handed to physics at death. When it dies and how it is pushed is the enemy's.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/math/math.h"
#include "engine/scene/declare.h"

namespace engine {
class Animator;
class Collider;
class Rigidbody;
class Transform;
}  // namespace engine

namespace railshot {

/// The bodies of a model's bones, found on the model and below it.
class Ragdoll : public engine::Component {
 public:
  static void Declare(engine::TypeBuilder<Ragdoll>& t);

  /// When created: collects the animator, the bodies and the colliders, and makes every body kinematic.
  void Awake() override;
  /// Freezes the animation and hands every bone to physics with its collider on; a second call does nothing.
  void MakePhysical();
  /// The transform of body `id` in scene order (0: the first, the default receiver of pushes), or null.
  engine::Transform* GetBone(int id);
  /// Moves the head's local rotation over to the fix transform and straightens the head.
  void FixHeadRotation();
  /// Pushes the second body as an acceleration (mass ignored); nothing with fewer than two bodies.
  void AddForce1(engine::Vec3 forceDirection);
  /// True once MakePhysical ran.
  bool Physical() const { return _physical; }
  /// The bodies, in scene order.
  const std::vector<engine::Ref<engine::Rigidbody>>& Bodies() const { return rigidbodies; }

 private:
  /// Collects what is below the model; again on use while nothing was found (a model inactive when created).
  void Collect();
  void EnsureCollected();

  engine::Ref<engine::Transform> _headTransform;
  engine::Ref<engine::Transform> _headFixTransform;

  engine::Ref<engine::Animator> animator;
  std::vector<engine::Ref<engine::Rigidbody>> rigidbodies;
  std::vector<engine::Ref<engine::Collider>> colliders;
  bool _physical = false;
};

}  // namespace railshot
