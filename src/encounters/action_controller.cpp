// The start and end sequences of an encounter, in the order their listeners rely on.
// The encounter's own clock and enemies are the action's; the speed is the time control's.
#include "encounters/action_controller.h"

#include "camera/player_cam.h"
#include "encounters/action.h"
#include "engine/core/world.h"
#include "engine/scene/registry.h"
#include "timing/time_slower.h"
#include "ui/tutorial.h"

namespace railshot::Actions {

namespace {
// At 0.2 a real second holds a fifth of a second of game time. The encounter's clock and the
// enemies' shot countdown run on real time and keep their pace.
constexpr float kEncounterScale = 0.2f;
// Applies after the last enemy's death; the time limit ends the encounter without it.
constexpr double kEndDelaySeconds = 0.5;
}  // namespace

void ActionController::Declare(engine::TypeBuilder<ActionController>& t) {
  t.RS_RUNTIME(currentAction)
      .RS_OP(EndAction)
      .RS_OP(KillEnemy)
      .RS_OP(Die)
      .NeedsInScene<TimeSlower>("every encounter slows time down and its end brings it back")
      .NeedsInScene<PlayerCam>("the end of every encounter sends the camera back to the character");
}

void ActionController::Awake() { instance_ = this; }

void ActionController::StartAction(Action* action) { StartRoutine(StartActionAnim(action)); }

void ActionController::EndAction(bool useDelay) {
  if (!currentAction) return;
  StartRoutine(EndActionAnim(useDelay));
}

void ActionController::KillEnemy() { OnKillEnemy.Raise(); }

void ActionController::Die() {
  // Cleared first, so OnDie's listeners find no encounter running, and an end still waiting out
  // its delay finds none to finish.
  currentAction = nullptr;
  TimeSlower::Instance()->Slow(1);
  OnDie.Raise();
}

engine::Routine ActionController::StartActionAnim(engine::Ref<Action> action) {
  co_await engine::WaitRealSeconds(action->StartDelay());
  if (!action) co_return;  // its object went while we waited
  // With the tutorial active the scale asked for is 0 instead of the usual slow motion.
  TimeSlower::Instance()->Slow(Tutorial::Active() ? 0.0f : kEncounterScale);
  action->StartAction();
  currentAction = action;
  world().trace().Event("encounter.start",
                        [&](auto& j) { j["action"] = engine::TracePath(action->transform()); });
  // Raised last: listeners find the enemies started and CurrentAction() already set.
  OnStartAction.Raise(action.Get());
}

engine::Routine ActionController::EndActionAnim(bool useDelay) {
  if (useDelay) co_await engine::WaitRealSeconds(kEndDelaySeconds);
  // Read after the wait, since Die or another end may have cleared it meanwhile. The local
  // reference keeps the action reachable once currentAction is reset below.
  engine::Ref<Action> action = currentAction;
  if (!action) co_return;
  // End triggers are applied while the encounter is still current; OnEndAction's listeners,
  // further down, already see none.
  action->EndAction();
  currentAction = nullptr;
  TimeSlower::Instance()->Slow(1);
  PlayerCam::Instance()->Follow(action->OutLookDuration());
  world().trace().Event("encounter.end",
                        [&](auto& j) { j["action"] = engine::TracePath(action->transform()); });
  OnEndAction.Raise(action.Get());
}

}  // namespace railshot::Actions
