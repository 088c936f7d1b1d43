// The character's hand and foot flames and its trails: which burn when, and the foot flames' strength. The
// particles and ribbons themselves are the engine's.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/scene/declare.h"

namespace engine {
class ParticleSystem;
class TrailRenderer;
}  // namespace engine

namespace railshot {

/// Hand and foot flames and the trails.
class PlayerFlames : public engine::Component {
 public:
  static void Declare(engine::TypeBuilder<PlayerFlames>& t);
  /// Before the first frame: reads the first foot flame's authored multipliers.
  void Start() override;
  /// True: both hand flames burn again; false: they stop emitting and their live particles fade out.
  void HandsSetActive(bool value);
  /// Fades the foot flames to full (true) or half (false) strength over 1 s of real time.
  void FootsSetActive(bool value);
  /// Puts every flame and trail out (at death).
  void DisableAll();
  /// Switches the trails' emitting on or off.
  void SetTrailsActive(bool active);

 private:
  engine::Routine SetFootMultiplierAnim(float endValue);
  void SetFeetMultiplier(float value);
  void FeetStop();

  engine::Ref<engine::ParticleSystem> _handLeft;
  engine::Ref<engine::ParticleSystem> _handRight;
  std::vector<engine::Ref<engine::ParticleSystem>> _feet;
  std::vector<engine::Ref<engine::TrailRenderer>> _trails;
  float _idleSpeedMultiplier = 1;
  float _idleLifetimeMultiplier = 1;
  float _currentMultiplier = 1;
};

}  // namespace railshot
