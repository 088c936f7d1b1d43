// Registration of the physics component types (colliders, rigid bodies, joints) with the field registry.
// What each component does is its own; the engine's list of subsystems calls this once at start-up.
#pragma once

namespace engine {

class Registry;

/// Registers BoxCollider, SphereCollider, CapsuleCollider, Rigidbody and CharacterJoint.
void RegisterPhysicsComponents(Registry& registry);

}  // namespace engine
