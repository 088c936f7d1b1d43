// The legs of the character: they trail the body in flight and go back to the animation in encounters.
#include "player/player_foots_ik.h"

#include "engine/ik/aim_ik.h"
#include "engine/scene/registry.h"
#include "player/player.h"
#include "player/player_inertia.h"

namespace railshot {

void PlayerFootsIK::Declare(engine::TypeBuilder<PlayerFootsIK>& t) {
  t.RS_FIELD(_leftFootAim)
      .RS_FIELD(_rightFootAim)
      .RS_RUNTIME(_player)
      .RS_RUNTIME(_inertia)
      .RS_RUNTIME(_currentAimWeight);
}

void PlayerFootsIK::Init(Player* player, PlayerInertia* inertia) {
  _player = player;
  _inertia = inertia;
}

void PlayerFootsIK::StartAction() {}

void PlayerFootsIK::EndAction() {}

}  // namespace railshot
