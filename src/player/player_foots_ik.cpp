// The legs of the character: they trail the body in flight and go back to the animation.
#include "player/player_foots_ik.h"

#include "engine/scene/registry.h"
#include "player/player.h"

namespace railshot {

void PlayerFootsIK::Declare(engine::TypeBuilder<PlayerFootsIK>& t) {
  t.RS_RUNTIME(_player).RS_RUNTIME(_inAction);
}

void PlayerFootsIK::Init(Player* player, PlayerInertia*) { _player = player; }

void PlayerFootsIK::StartAction() { _inAction = true; }

void PlayerFootsIK::EndAction() { _inAction = false; }

}  // namespace railshot
