// The physics world on Bullet: a fixed-step accumulator fed with scaled frame time (frame step 4).
// Bodies, colliders, joints and queries are added to this one interface as the game needs them.
#pragma once

#include <cstdint>
#include <memory>

namespace engine {

/// The simulation that step 4 of every frame advances. Bullet stays behind this interface.
class PhysicsWorld {
 public:
  /// Most steps one frame may run, so that a long frame cannot spiral.
  static constexpr int kMaxStepsPerFrame = 8;

  PhysicsWorld();
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  /// Adds the scaled frame time to the accumulator and runs one step of `fixedStep` while it holds one
  /// (none while `fixedStep` is 0). Returns the number of steps run.
  int Advance(float scaledDelta, float fixedStep);
  /// Steps run since the world was created.
  uint64_t StepCount() const { return steps_; }
  /// Time held in the accumulator, below one fixed step after Advance.
  double Accumulated() const { return accumulator_; }

 private:
  struct Bullet;
  std::unique_ptr<Bullet> bullet_;
  double accumulator_ = 0;
  uint64_t steps_ = 0;
};

}  // namespace engine
