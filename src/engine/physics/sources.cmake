# Physics sources (Bullet stays behind these files).
set(RAILSHOT_PHYSICS_SOURCES
  engine/physics/physics_world.cpp
)
