// The body's banking into turns and its turn to an encounter's target.
// For now it keeps the state the character sets; the body motion comes with the inertia.
#pragma once

#include "engine/core/component.h"
#include "engine/scene/declare.h"

namespace railshot {

class Player;
class PlayerFootsIK;
class PlayerHandsIK;
namespace Actions {
class Action;
}

/// The body's banking and its turn to the encounter.
class PlayerInertia : public engine::Component {
 public:
  static void Declare(engine::TypeBuilder<PlayerInertia>& t);
  void Init(Player* player, PlayerHandsIK* handsIK, PlayerFootsIK* footsIK);
  void StartAction(Actions::Action* action);
  void EndAction();

 private:
  engine::Ref<Player> _player;
  bool _inAction = false;
};

}  // namespace railshot
