// A sphere collider: its radius, scaled by the largest axis of the object's scale.
// Placement and taking part are the Collider base's; the queries are the physics world's.
#pragma once

#include <memory>

#include "engine/physics/collider.h"
#include "engine/scene/declare.h"

namespace engine {

/// A sphere of `radius` around `center`.
class SphereCollider : public Collider {
 public:
  static void Declare(TypeBuilder<SphereCollider>& t);

  /// Resizes the sphere; the simulation takes it at once.
  void SetRadius(float value) {
    radius = value;
    Reshape();
  }

  float radius = 0.5f;  ///< in the object's own space

 protected:
  std::unique_ptr<btCollisionShape> BuildShape(Vec3 scale) override;
  bool ShapeContains(Vec3 local) const override;

 private:
  float builtRadius_ = 0.5f;
};

}  // namespace engine
