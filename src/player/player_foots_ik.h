// The legs of the character: two aim solvers trail them behind the body in flight; during encounters their
// weights fade to 0 and the animation has the legs. How bones turn is the solvers'.
#pragma once

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/scene/declare.h"

namespace engine {
class AimIK;
}

namespace railshot {

class Player;
class PlayerInertia;

/// The legs: trail the body in flight, handed back to the animation during encounters.
class PlayerFootsIK : public engine::Component {
 public:
  static void Declare(engine::TypeBuilder<PlayerFootsIK>& t);
  /// Called by the character when it is created.
  void Init(Player* player, PlayerInertia* inertia);
  /// An encounter starts: the legs go back to the animation over 1 s of real time.
  void StartAction();
  /// The encounter ended: the legs trail again over 1 s of real time.
  void EndAction();
  /// After animation: aims the left leg behind the body and the right one past the left leg, then runs both.
  void LateUpdate(const engine::Frame& f) override;

 private:
  engine::Routine ChangeWeights(float value);

  engine::Ref<engine::AimIK> _leftFootAim;
  engine::Ref<engine::AimIK> _rightFootAim;
  engine::Ref<Player> _player;
  engine::Ref<PlayerInertia> _inertia;
  float _currentAimWeight = 0;
};

}  // namespace railshot
