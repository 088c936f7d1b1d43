set(RAILSHOT_PHYSICS_TESTS
  engine/physics/physics_queries_test.cpp
  engine/physics/rigidbody_test.cpp
)
