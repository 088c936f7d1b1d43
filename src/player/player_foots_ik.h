// The legs of the character: they trail the body in flight and go back to the animation.
// For now it keeps the state the character sets; the leg solving comes with the leg IK.
#pragma once

#include "engine/core/component.h"
#include "engine/scene/declare.h"

namespace railshot {

class Player;
class PlayerInertia;

/// The legs: trail the body in flight, handed back to the animation during encounters.
class PlayerFootsIK : public engine::Component {
 public:
  static void Declare(engine::TypeBuilder<PlayerFootsIK>& t);
  void Init(Player* player, PlayerInertia* inertia);
  void StartAction();
  void EndAction();

 private:
  engine::Ref<Player> _player;
  bool _inAction = false;
};

}  // namespace railshot
