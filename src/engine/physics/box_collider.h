// A box collider: its size around the centre, a Bullet box with a thin margin so that rays are accurate.
// Placement and taking part are the Collider base's; the queries are the physics world's.
#pragma once

#include <memory>

#include "engine/physics/collider.h"
#include "engine/scene/declare.h"

namespace engine {

/// A box of `size` around `center`.
class BoxCollider : public Collider {
 public:
  static void Declare(TypeBuilder<BoxCollider>& t);

  /// Resizes the box; the simulation takes it at once.
  void SetSize(Vec3 value) {
    size = value;
    Reshape();
  }

  Vec3 size{1, 1, 1};  ///< edge lengths in the object's own space

 protected:
  std::unique_ptr<btCollisionShape> BuildShape(Vec3 scale) override;
  bool ShapeContains(Vec3 local) const override;

 private:
  Vec3 halfExtents_{0.5f, 0.5f, 0.5f};
};

}  // namespace engine
