// One seeded random stream (PCG32) with the game's own mappings to ranges, circles and spheres.
// Bit-identical on every compiler and machine so seeded runs replay; callers decide who owns a stream.
#pragma once

#include <cstdint>

#include "engine/math/math.h"

namespace engine {

class Random {
 public:
  /// Starts the stream for seed; equal seeds give equal sequences everywhere.
  explicit Random(uint64_t seed = 0) { Seed(seed); }

  /// Restarts the stream as if freshly built with seed.
  void Seed(uint64_t seed);

  /// Next raw 32 bits of the stream; every other draw is built on this.
  uint32_t NextU32();

  /// Uniform in [0, 1], both ends included.
  float Value();

  /// Uniform in [a, b] with both ends included; a > b works the same way and a == b returns a.
  float Range(float a, float b);

  /// Uniform integer in [a, b), the upper end excluded; a when b <= a.
  int Range(int a, int b);

  /// Uniform point in the unit ball (on or inside the surface).
  Vec3 InsideUnitSphere();

  /// Uniform direction of length 1.
  Vec3 OnUnitSphere();

  /// Uniform point in the unit disc on the xy plane.
  Vec2 InsideUnitCircle();

 private:
  uint64_t state_ = 0;
  uint64_t increment_ = 1;
};

}  // namespace engine
