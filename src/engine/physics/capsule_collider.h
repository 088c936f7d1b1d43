// A capsule collider: radius, total height and axis; the bones of the figures are made of these.
// Placement and taking part are the Collider base's; the queries are the physics world's.
#pragma once

#include <memory>

#include "engine/physics/collider.h"
#include "engine/scene/declare.h"

namespace engine {

/// A capsule of `radius` and total `height` (caps included) along the object's x, y or z axis.
class CapsuleCollider : public Collider {
 public:
  static void Declare(TypeBuilder<CapsuleCollider>& t);

  /// Reshapes the capsule; the simulation takes it at once.
  void SetShape(float newRadius, float newHeight, int newDirection) {
    radius = newRadius;
    height = newHeight;
    direction = newDirection;
    Reshape();
  }

  float radius = 0.5f;  ///< of the caps and the body
  float height = 2;     ///< end to end, caps included
  int direction = 1;    ///< 0 = x, 1 = y, 2 = z

 protected:
  std::unique_ptr<btCollisionShape> BuildShape(Vec3 scale) override;
  bool ShapeContains(Vec3 local) const override;

 private:
  float builtRadius_ = 0.5f;
  float builtHalfSegment_ = 0.5f;  // half the distance between the two cap centres
  int builtAxis_ = 1;
};

}  // namespace engine
