// The body's banking into turns and its turn to an encounter's target.
#include "player/player_inertia.h"

#include "engine/scene/registry.h"
#include "player/player.h"

namespace railshot {

void PlayerInertia::Declare(engine::TypeBuilder<PlayerInertia>& t) {
  t.RS_RUNTIME(_player).RS_RUNTIME(_inAction);
}

void PlayerInertia::Init(Player* player, PlayerHandsIK*, PlayerFootsIK*) { _player = player; }

void PlayerInertia::StartAction(Actions::Action*) { _inAction = true; }

void PlayerInertia::EndAction() { _inAction = false; }

}  // namespace railshot
