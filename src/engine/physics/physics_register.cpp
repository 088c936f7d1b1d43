// The physics component types under the names scene files use.
// Their fields are declared by each class; this file only lists them.
#include "engine/physics/physics_register.h"

#include "engine/physics/box_collider.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/character_joint.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/sphere_collider.h"
#include "engine/scene/registry.h"

namespace engine {

void RegisterPhysicsComponents(Registry& registry) {
  // The joint's connected-body field names the Rigidbody type, so the body comes first.
  registry.Register<Rigidbody>("Rigidbody");
  registry.Register<BoxCollider>("BoxCollider");
  registry.Register<SphereCollider>("SphereCollider");
  registry.Register<CapsuleCollider>("CapsuleCollider");
  registry.Register<CharacterJoint>("CharacterJoint");
}

}  // namespace engine
