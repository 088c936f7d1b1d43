// The body's weight: it banks into the path's turns in flight, turns to an encounter's target during one, and
// keeps a lagging copy of its forward axis that the arms and legs are placed against. Placing them is theirs.
#pragma once

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/math/math.h"
#include "engine/scene/declare.h"
#include "player/hand.h"

namespace engine {
class Validation;
}

namespace railshot {

class Player;
class PlayerFootsIK;
class PlayerHandsIK;
namespace Actions {
class Action;
}

/// Banks and turns the object it sits on (the character's body, below its root) after animation.
class PlayerInertia : public engine::Component {
 public:
  static void Declare(engine::TypeBuilder<PlayerInertia>& t);
  /// Called by the character when it is created.
  void Init(Player* player, PlayerHandsIK* handsIK, PlayerFootsIK* footsIK);
  /// An encounter starts: stop banking, turn to its target with its tilt.
  void StartAction(Actions::Action* action);
  /// The encounter ended: bank again.
  void EndAction();
  /// The flight target of a hand: its shoulder bone plus the hand offset turned with the lagging frame.
  engine::Vec3 IKPosition(Hand hand) const;
  /// The flight aim point, the same for both hands: 3 units behind the body along the inertia direction.
  engine::Vec3 AimPosition(Hand hand) const;
  /// `aimPoint` moved back by the inertia direction.
  engine::Vec3 AimPosition(engine::Vec3 aimPoint) const;
  /// After animation: banks in flight or turns to the encounter's target, then follows the forward axis.
  void LateUpdate(const engine::Frame& f) override;
  /// The roll the path's turn over the look-behind stretch asks for, in degrees (within +-90).
  float RollTarget() const;

  /// The loader's check shared by the arms and legs: they sit on the inertia's object, after it, and the legs
  /// after the arms.
  static void CheckBodyOrder(const engine::Component& part, engine::Validation& v);

 private:
  void Bank(float dt);
  void FaceTarget(float realDt);
  void FollowForward(float dt);

  float _rollPower = 1;
  float _rollLerpValue = 1;
  engine::Vec3 _handsTargetOffset{0, 0, 0};
  engine::Ref<Player> _player;
  engine::Ref<PlayerHandsIK> _handsIK;
  engine::Ref<PlayerFootsIK> _footsIK;
  engine::Quat _inertiaRotation{1, 0, 0, 0};
  engine::Vec3 _inertiaForward{0, 0, 1};
  engine::Vec3 _inertiaDirection{0, 0, 1};
  bool _canRoll = true;
  engine::Vec3 _actionTargetPoint{0, 0, 0};
  float _angleZ = 0;
};

}  // namespace railshot
