// An enemy's aim: the head and weapon arm turned to the character by aim solvers, the second hand on the
// weapon's grip, faded in and out on real time. The solvers' working is the engine's; when to fade the
// enemy's.
#pragma once

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/scene/declare.h"

namespace engine {
class AimIK;
class LimbIK;
}  // namespace engine

namespace railshot {

class Enemy;

/// Drives the three solvers of an enemy in a fixed order every frame after animation.
class EnemyAimIK : public engine::Component {
 public:
  static void Declare(engine::TypeBuilder<EnemyAimIK>& t);

  /// Called by the enemy's Init: hands the weapon's aim transform and grip to the solvers and takes over
  /// their updates.
  void Init(Enemy* enemy);
  /// Fades the aim in over one second of real time.
  void StartAction();
  /// Fades the aim out over one second of real time.
  void EndAction();
  /// After animation: aims head and arm at the character, then brings the second hand to the grip.
  void LateUpdate(const engine::Frame& f) override;

  /// True when the weapon has a grip for the second hand.
  bool UseSecondHand() const { return _useSecondHand; }
  engine::AimIK* HeadIK() const { return _headIK.Get(); }
  engine::AimIK* RightHandIK() const { return _rightHandIK.Get(); }
  engine::LimbIK* LeftHandIK() const { return _leftHandIK.Get(); }

 private:
  engine::Routine ChangeWeightsAnim(float endWeight);

  engine::Ref<engine::AimIK> _headIK;
  engine::Ref<engine::AimIK> _rightHandIK;
  engine::Ref<engine::LimbIK> _leftHandIK;
  engine::Ref<Enemy> _enemy;
  bool _useSecondHand = false;
};

}  // namespace railshot
