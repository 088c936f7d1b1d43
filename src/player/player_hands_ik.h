// The arms of the character: they trail the body in flight and aim at the shot targets.
// For now it keeps the state the character sets; the arm solving comes with the arm IK.
#pragma once

#include "engine/core/component.h"
#include "engine/math/math.h"
#include "engine/scene/declare.h"

namespace railshot {

class Player;
class PlayerFlames;
class PlayerInertia;
namespace Actions {
class Action;
}

/// The arms: trail the body in flight, aim at the shot targets during encounters.
class PlayerHandsIK : public engine::Component {
 public:
  static void Declare(engine::TypeBuilder<PlayerHandsIK>& t);
  /// Called by the character when it is created.
  void Init(Player* player, PlayerInertia* inertia, PlayerFlames* flames);
  /// An encounter starts: the arms go to the aiming pose.
  void StartAction(Actions::Action* action);
  /// The encounter ended: back to the flight pose.
  void EndAction();
  /// A shot of `hand` (0 right, 1 left) at a world point.
  void Shoot(int hand, engine::Vec3 endPoint);

 private:
  engine::Ref<Player> _player;
  bool _aiming = false;
  engine::Vec3 _lastTarget{0, 0, 0};
};

}  // namespace railshot
