// The enemy's place in its encounter's sequence; fighting comes with the enemy's own behaviour.
#include "encounters/enemy.h"

#include "encounters/action.h"
#include "engine/scene/registry.h"

namespace railshot {

namespace {
constexpr double kStandDownSeconds = 1.5;
}

void Enemy::Declare(engine::TypeBuilder<Enemy>& t) { t.RS_RUNTIME(_action).RS_RUNTIME(_inAction); }

void Enemy::Init(Actions::Action* action) { _action = action; }

void Enemy::StartAction() { _inAction = true; }

void Enemy::EndAction() { StartRoutine(EndActionDelay()); }

engine::Routine Enemy::EndActionDelay() {
  co_await engine::WaitRealSeconds(kStandDownSeconds);
  _inAction = false;
}

}  // namespace railshot
