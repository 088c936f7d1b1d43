// The Bullet world and its stepping. We step one fixed step at a time from our own accumulator:
// Bullet's own sub-stepping misbehaves with a step of 0 and with a cap of 0.
#include "engine/physics/physics_world.h"

#include <btBulletDynamicsCommon.h>

namespace engine {

struct PhysicsWorld::Bullet {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
};

PhysicsWorld::PhysicsWorld() : bullet_(std::make_unique<Bullet>()) {
  bullet_->world.setGravity(btVector3(0, -9.81f, 0));
}

PhysicsWorld::~PhysicsWorld() = default;

int PhysicsWorld::Advance(float scaledDelta, float fixedStep) {
  if (fixedStep <= 0) return 0;
  accumulator_ += scaledDelta;
  int steps = 0;
  // A tiny allowance keeps 0.02 s of accumulated float time from missing its step by rounding.
  while (accumulator_ + 1e-7 >= fixedStep && steps < kMaxStepsPerFrame) {
    bullet_->world.stepSimulation(fixedStep, 0, fixedStep);
    accumulator_ -= fixedStep;
    ++steps;
  }
  if (steps == kMaxStepsPerFrame && accumulator_ >= fixedStep) accumulator_ = 0;  // drop the backlog
  if (accumulator_ < 0) accumulator_ = 0;
  steps_ += static_cast<uint64_t>(steps);
  return steps;
}

}  // namespace engine
