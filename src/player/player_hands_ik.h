// The arms of the character: they trail the body in flight and aim at the shot targets, through two limb and
// two aim solvers updated by hand after animation. How bones turn is the solvers'.
#pragma once

#include <array>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/math/math.h"
#include "engine/scene/declare.h"
#include "engine/scene/field_traits.h"
#include "player/hand.h"

namespace engine {
class AimIK;
class IkSolver;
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
  /// The shoulder bone moved outwards along the component's right axis by the shoulder offset.
  engine::Vec3 ShoulderPoint(Hand hand) const;
  /// Where the limb solver of `hand` reaches in a pose (`flying`: the trailing point; otherwise on the line
  /// from the shoulder point to the shoot target, at the hand distance).
  engine::Vec3 TargetPosition(Hand hand, State state) const;
  /// Where the aim solver of `hand` points in a pose.
  engine::Vec3 AimPoint(Hand hand, State state) const;
  /// The current distance of an aiming hand from its shoulder point.
  float HandDistance(Hand hand) const;
  /// The point that hand aims at during encounters.
  engine::Vec3 ShootTarget(Hand hand) const;
  /// The pose of the arms now (`transform` while a blend runs).
  State CurrentState() const { return _state; }

  /// After animation: recovers the recoil, sets the targets of the pose unless a blend sets them, and runs
  /// the four solvers (left limb, right limb, left aim, right aim).
  void LateUpdate(const engine::Frame& f) override;
  /// Disabled (at death): the running blend ends too, so it cannot relight the hand flames.
  void OnDisable() override;

 private:
  engine::Routine ChangeStateAim(State endState);
  void StartBlend(State endState);
  void SetTargets(engine::Vec3 leftLimb, engine::Vec3 rightLimb, engine::Vec3 leftAim, engine::Vec3 rightAim);
  std::array<engine::IkSolver*, 4> Solvers() const;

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
  engine::RoutineHandle blend_;

  friend std::span<const engine::EnumEntry> EnumEntries(State) {
    static constexpr engine::EnumEntry kEntries[] = {{"flying", 0}, {"shooting", 1}, {"transform", 2}};
    return kEntries;
  }
};

}  // namespace railshot
