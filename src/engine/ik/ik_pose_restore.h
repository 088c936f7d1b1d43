// The poses that IK solvers found before they turned bones, kept until the next animation step puts them
// back, in a record each world keeps as its own extension. When the restore runs is the solvers'
// (IkSolver); how bones are turned is each solver's own.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/math/math.h"

namespace engine {

class Transform;
class World;

/// Each world's own list of turned bones (made on its first turn, gone with the world), restored newest first
/// so that bones shared by several solvers come back to the pose the first of them found.
class IkPoseRestore {
 public:
  /// Keeps the rotation `found` that `bone` had before a solver turned it in `world`'s current frame; the
  /// bone's local rotation now is what the solver left.
  static void Keep(World& world, Transform& bone, Quat found);
  /// Makes `world`'s record now, with room for `bones` more turned bones (a solver's, for this frame and
  /// the one before), so that the first solve in play allocates nothing.
  static void Reserve(World& world, std::size_t bones);
  /// Puts back, newest first, every bone of `world` turned in an earlier frame that still holds the rotation
  /// its solver left; a bone that something else moved since keeps that newer pose.
  static void RestoreEarlierFrames(World& world);
  /// Turned bones of `world` not restored yet.
  static std::size_t Pending(const World& world);
};

}  // namespace engine
