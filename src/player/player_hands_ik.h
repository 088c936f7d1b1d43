// The arms of the character: they trail the body in flight and aim at the shot targets, through two limb and
// two aim solvers updated by hand after animation. How bones turn is the solvers'.
#pragma once

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/math/math.h"
#include "engine/scene/declare.h"
#include "engine/scene/field_traits.h"
#include "player/hand.h"

namespace engine {
class AimIK;
class LimbIK;
}  // namespace engine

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
  /// The pose of the arms; `transform` while a blend between the two runs.
  enum class State { flying = 0, shooting = 1, transform = 2 };

  static void Declare(engine::TypeBuilder<PlayerHandsIK>& t);
  /// Called by the character when it is created.
  void Init(Player* player, PlayerInertia* inertia, PlayerFlames* flames);
  /// An encounter starts: the arms go to the aiming pose.
  void StartAction(Actions::Action* action);
  /// The encounter ended: back to the flight pose.
  void EndAction();
  /// A shot of `hand` at a world point: that hand aims there and recoils.
  void Shoot(Hand hand, engine::Vec3 endPoint);
  /// The world position of the first bone of that hand's limb solver.
  engine::Vec3 ShoulderBonePosition(Hand hand) const;

 private:
  engine::Ref<engine::LimbIK> _leftHandLimbIK;
  engine::Ref<engine::LimbIK> _rightHandLimbIK;
  engine::Ref<engine::AimIK> _leftHandAimIK;
  engine::Ref<engine::AimIK> _rightHandAimIK;
  float _handShootDistance = 0.5f;
  float _shootDistance = 0.1f;
  float _shoulderOffsetWidth = 0.1f;
  engine::Ref<Player> _player;
  engine::Ref<PlayerInertia> _inertia;
  engine::Ref<PlayerFlames> _flames;
  engine::Vec3 _leftShootTarget{0, 0, 0};
  engine::Vec3 _rightShootTarget{0, 0, 0};
  float _leftHandDistance = 0.5f;
  float _rightHandDistance = 0.5f;
  State _state = State::flying;

  friend std::span<const engine::EnumEntry> EnumEntries(State) {
    static constexpr engine::EnumEntry kEntries[] = {{"flying", 0}, {"shooting", 1}, {"transform", 2}};
    return kEntries;
  }
};

}  // namespace railshot
