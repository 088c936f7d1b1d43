// The common part of box, sphere and capsule colliders: taking part in the simulation, the attached body,
// the placement of the shape. Each shape kind builds its own Bullet shape; the physics world does the
// queries.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/math/math.h"

class btCollisionObject;
class btCollisionShape;

namespace engine {

class PhysicsWorld;
class Rigidbody;

/// A shape placed by its object's transform. It belongs to the rigid body on its object or nearest ancestor,
/// else it is a plain (static) collider that follows its transform.
class Collider : public Component {
 public:
  Collider();
  ~Collider() override;

  /// The enabled rigid body on this object or its nearest ancestor that has one, or null.
  Rigidbody* AttachedRigidbody() const;
  /// The object's tag.
  const std::string& Tag() const { return gameObject().Tag(); }
  bool CompareTag(std::string_view tag) const { return gameObject().CompareTag(tag); }
  /// The object's layer (0 to 31).
  int Layer() const { return gameObject().Layer(); }
  /// True while the collider takes part in the simulation and the queries.
  bool InSimulation() const { return world_ != nullptr; }
  /// True when the world point lies inside the shape where the simulation holds it now.
  bool ContainsPoint(Vec3 worldPoint) const;
  /// Moves the shape's centre; the simulation takes it at once.
  void SetCenter(Vec3 value) {
    center = value;
    Reshape();
  }

  /// When enabled: joins the simulation, on the attached body or as a plain collider.
  void OnEnable() override;
  /// When disabled: leaves the simulation at once.
  void OnDisable() override;
  /// When destroyed: leaves the simulation at once.
  void OnDestroy() override;

  Vec3 center{0, 0, 0};  ///< the shape's centre in the object's own space

 protected:
  /// A new Bullet shape for the object's world scale (absolute values).
  virtual std::unique_ptr<btCollisionShape> BuildShape(Vec3 scale) = 0;
  /// True when a point in the shape's own frame (centred, world units) lies inside the last built shape.
  virtual bool ShapeContains(Vec3 local) const = 0;
  /// Rebuilds the shape after a field changed in code while the collider takes part.
  void Reshape();

 private:
  friend class PhysicsWorld;
  friend class Rigidbody;

  /// Builds the shape for the object's current scale; true when it changed.
  bool RefreshShape(bool force);
  /// The shape's rigid placement in the world, from the transform.
  void PoseFromTransform(Vec3& position, Quat& rotation) const;
  void Leave();

  std::unique_ptr<btCollisionShape> shape_;
  std::unique_ptr<btCollisionObject> plainObject_;  // only while plain
  PhysicsWorld* world_ = nullptr;                   // set while taking part
  Rigidbody* body_ = nullptr;                       // the body holding the shape, or null while plain
  Vec3 builtScale_{0, 0, 0};
  Mat4 placed_{0};       // the object's world matrix when the simulation last took it
  uint64_t serial_ = 0;  // when it first took part: the order of overlap results
};

}  // namespace engine
