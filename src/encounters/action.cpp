// An encounter's run: its enemies, its real-time clock, the shared right to hurt the character and its end.
// When it starts and ends is the action controller's call; which encounter lies ahead is the path's.
#include "encounters/action.h"

#include <algorithm>

#include "encounters/action_controller.h"
#include "engine/core/world.h"
#include "path/path_point.h"
#include "path/path_trigger.h"
#include "player/player.h"

namespace railshot::Actions {

void Action::Declare(engine::TypeBuilder<Action>& t) {
  // Durations of the camera's turns may be 0 (a cut); a time limit of 0 would end the encounter before it
  // began.
  t.RS_FIELD(_drawGizmos)
      .RS_FIELD(enemies)
      .Required("the encounter initialises every enemy it lists")
      .RS_FIELD(time)
      .Positive()
      .RS_FIELD(_damageShotCooldown)
      .Min(0)
      .RS_FIELD(camTarget)
      .RS_FIELD(_lookDuration)
      .Min(0)
      .RS_FIELD(_preActionDistance)
      .Min(0)
      // The camera shows half of it, and a camera's field of view lies strictly between 0 and 180.
      .RS_FIELD_AS(_fov, "_FOV")
      .Above(0)
      .Below(360)
      .RS_FIELD(_cameraPosition)
      .RS_FIELD(_cameraAngleZ)
      .RS_FIELD(startDelay)
      .Min(0)
      .RS_FIELD(_bodyAngleZ)
      .RS_FIELD(_startAnimation)
      .RS_FIELD(_endAnimation)
      .RS_FIELD(_outLookDuration)
      .Min(0)
      .RS_RUNTIME(active)
      .RS_RUNTIME(actionTime)
      .RS_RUNTIME(_curDamageShotCooldown)
      .RS_RUNTIME(_aliveEnemies)
      .RS_RUNTIME(_pathPoint)
      .RS_OP(StartAction)
      .RS_OP(EndAction)
      .NeedsInScene<ActionController>(
          "its time limit and the death of its last enemy end it through the controller")
      .NeedsInScene<Player>("its end triggers are applied to the character", [](const Action& a) {
        std::vector<PathTrigger*> triggers;
        a.gameObject().GetComponents(triggers);
        return std::any_of(triggers.begin(), triggers.end(), [](const PathTrigger* trigger) {
          return trigger->TriggerStart() == PathTriggerStart::OnEndAction;
        });
      });
}

void Action::Start() {
  _curDamageShotCooldown = _damageShotCooldown;
  for (const engine::Ref<Enemy>& enemy : enemies) {
    enemy->Init(this);
    _aliveEnemies.push_back(enemy);
  }
}

void Action::StartAction() {
  active = true;
  // An enemy that an explosion has already killed ignores the start itself: it neither turns nor shoots.
  for (const engine::Ref<Enemy>& enemy : enemies) {
    if (enemy) enemy->StartAction();
  }
  StartRoutine(StartActionAnim());
}

engine::Routine Action::StartActionAnim() {
  while (actionTime < 1 && active) {
    const float dt = world().time().RealDelta();
    actionTime = engine::AdvanceProgress(actionTime, dt, time);
    _curDamageShotCooldown -= dt;
    co_await engine::NextFrame();
  }
  if (active) ActionController::Instance()->EndAction(false);
}

bool Action::CanDamagePlayer() {
  if (_curDamageShotCooldown > 0) return false;
  _curDamageShotCooldown += _damageShotCooldown;
  return true;
}

void Action::OnEnemyDie(Enemy* enemy) {
  auto it = std::find_if(_aliveEnemies.begin(), _aliveEnemies.end(),
                         [enemy](const engine::Ref<Enemy>& e) { return e.Unchecked() == enemy; });
  if (it != _aliveEnemies.end()) _aliveEnemies.erase(it);
  ActionController::Instance()->KillEnemy();
  // Only the running encounter ends with its last death: one whose enemies an explosion killed before it
  // started must not end whichever encounter runs at that moment (it ends by its time limit when reached).
  if (_aliveEnemies.empty() && active) {
    active = false;
    ActionController::Instance()->EndAction(true);
  }
}

void Action::EndAction() {
  active = false;
  for (const engine::Ref<Enemy>& enemy : _aliveEnemies) {
    if (enemy) enemy->EndAction();
  }
  // Applying a trigger changes the character and its path, never this object's components.
  gameObject().ForEach<PathTrigger>([](PathTrigger* trigger) {
    if (trigger->TriggerStart() == PathTriggerStart::OnEndAction) Player::Instance()->OnPathTrigger(trigger);
  });
}

}  // namespace railshot::Actions
