// The manual update of the IK solvers and the routine that gives the bones back their found pose.
// The routine resumes in the frame's routine step, which comes right before the animation step.
#include "engine/ik/ik_solver.h"

#include "engine/core/world.h"
#include "engine/ik/ik_pose_restore.h"

namespace engine {

void IkSolver::UpdateSolver() {
  // A restore that never ran (its routine went with a deactivated object) is made up now, so the solve
  // starts from the found pose and not from last frame's answer.
  IkPoseRestore::RestoreEarlierFrames(world());
  Solve();
}

void IkSolver::KeepFound(Transform& bone, Quat found) {
  IkPoseRestore::Keep(world(), bone, found);
  if (!world().routines().IsRunning(restore_)) restore_ = StartRoutine(RestoreBeforeAnimation());
}

void IkSolver::ReserveFound(std::size_t bones) { IkPoseRestore::Reserve(world(), bones); }

Routine IkSolver::RestoreBeforeAnimation() {
  co_await NextFrame();
  IkPoseRestore::RestoreEarlierFrames(world());
}

}  // namespace engine
