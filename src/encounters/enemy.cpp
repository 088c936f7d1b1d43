// The enemy's place in its encounter's sequence and its health. Aiming, shooting and the ragdoll are being
// built.
#include "encounters/enemy.h"

#include "encounters/action.h"
#include "engine/core/game_object.h"
#include "engine/scene/registry.h"

namespace railshot {

namespace {
constexpr double kStandDownSeconds = 1.5;
}

void Enemy::Declare(engine::TypeBuilder<Enemy>& t) {
  t.RS_FIELD(_hp).RS_RUNTIME(_action).RS_RUNTIME(shootState).RS_RUNTIME(_curHp).RS_RUNTIME(_activeShoot);
}

void Enemy::Init(Actions::Action* action) {
  _action = action;
  _curHp = _hp;
}

void Enemy::StartAction() {
  if (Dead()) return;
  _activeShoot = true;
}

void Enemy::EndAction() { StartRoutine(EndActionDelay()); }

engine::Routine Enemy::EndActionDelay() {
  co_await engine::WaitRealSeconds(kStandDownSeconds);
  _activeShoot = false;
}

void Enemy::SetHitObject(engine::Transform* /*hitObject*/) {}

void Enemy::Hit(float damage, engine::Vec3 /*direction*/) {
  if (Dead()) return;
  _curHp -= damage;
  if (_curHp > 0) return;
  shootState = ShootState::die;
  _activeShoot = false;
  if (_action) _action->OnEnemyDie(this);
}

engine::Vec3 Enemy::ChestPosition() const {
  std::vector<engine::Transform*> stack{const_cast<engine::Transform*>(&transform())};
  while (!stack.empty()) {
    engine::Transform* t = stack.back();
    stack.pop_back();
    if (t->gameObject().Name() == "Chest") return t->Position();
    for (engine::Transform* c : t->Children()) stack.push_back(c);
  }
  return transform().Position();
}

}  // namespace railshot
