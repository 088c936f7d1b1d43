// The body's banking into turns and its turn to an encounter's target.
#include "player/player_inertia.h"

#include "engine/scene/registry.h"
#include "player/player.h"

namespace railshot {

void PlayerInertia::Declare(engine::TypeBuilder<PlayerInertia>& t) {
  t.Runtime("_player", &PlayerInertia::_player).Runtime("_inAction", &PlayerInertia::_inAction);
}

void PlayerInertia::Init(Player* player, PlayerHandsIK*, PlayerFootsIK*) { _player = player; }

void PlayerInertia::StartAction(Actions::Action*) { _inAction = true; }

void PlayerInertia::EndAction() { _inAction = false; }

}  // namespace railshot
