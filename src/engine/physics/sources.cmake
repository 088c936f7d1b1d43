# Physics sources (Bullet stays behind these files).
set(RAILSHOT_PHYSICS_SOURCES
  engine/physics/box_collider.cpp
  engine/physics/capsule_collider.cpp
  engine/physics/character_joint.cpp
  engine/physics/collider.cpp
  engine/physics/physics_register.cpp
  engine/physics/physics_world.cpp
  engine/physics/rigidbody.cpp
  engine/physics/sphere_collider.cpp
)
