// The arms of the character: they trail the body in flight and aim at the shot targets.
#include "player/player_hands_ik.h"

#include "engine/scene/registry.h"
#include "player/player.h"

namespace railshot {

void PlayerHandsIK::Declare(engine::TypeBuilder<PlayerHandsIK>& t) {
  t.RS_RUNTIME(_player).RS_RUNTIME(_aiming).RS_RUNTIME(_lastTarget);
}

void PlayerHandsIK::Init(Player* player, PlayerInertia*, PlayerFlames*) { _player = player; }

void PlayerHandsIK::StartAction(Actions::Action*) { _aiming = true; }

void PlayerHandsIK::EndAction() { _aiming = false; }

void PlayerHandsIK::Shoot(int, engine::Vec3 endPoint) { _lastTarget = endPoint; }

}  // namespace railshot
