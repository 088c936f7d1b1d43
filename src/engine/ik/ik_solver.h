// The base of the IK solver components: the manual update, the solver's own update after animation while
// enabled, and the restore of the found pose before the next animation step. How bones turn is the solver's.
#pragma once

#include "engine/core/component.h"
#include "engine/math/math.h"

namespace engine {

/// A solver that turns bones on top of the animated pose. Enabled, it solves itself every frame after
/// animation; disabled, it solves only when its owner calls UpdateSolver (the owner then picks the order of
/// several solvers). Either way the bones it turned get back the pose it found before the next animation
/// step, so that solving every frame never accumulates on bones the animation does not write.
class IkSolver : public Component {
 public:
  /// Solves once on the pose the bones have now (the manual update).
  void UpdateSolver();
  /// After animation, while enabled: the solver's own per-frame update.
  void LateUpdate(const Frame&) override { UpdateSolver(); }

 protected:
  /// Turns the bones; every bone it turns goes through KeepFound with the rotation it found.
  virtual void Solve() = 0;
  /// Records that `bone`, found at local rotation `found`, now holds the solved one, to be put back before
  /// the next animation step.
  void KeepFound(Transform& bone, Quat found);
  /// Takes room for the `bones` this solver turns (from Awake), so that its first solve in play allocates
  /// nothing.
  void ReserveFound(std::size_t bones);

 private:
  Routine RestoreBeforeAnimation();

  RoutineHandle restore_;
};

}  // namespace engine
