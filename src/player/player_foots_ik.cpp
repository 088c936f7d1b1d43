// The legs of the character: they trail the body in flight and go back to the animation in encounters, their
// solvers' weights fading on real time.
#include "player/player_foots_ik.h"

#include "camera/easing_functions.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/ik/aim_ik.h"
#include "engine/scene/registry.h"
#include "player/hand.h"
#include "player/player.h"
#include "player/player_inertia.h"

namespace railshot {

namespace {
constexpr float kFadeSeconds = 1;
}

void PlayerFootsIK::Declare(engine::TypeBuilder<PlayerFootsIK>& t) {
  t.RS_FIELD(_leftFootAim)
      .Required("it trails the left leg behind the body")
      .RS_FIELD(_rightFootAim)
      .Required("it trails the right leg behind the body")
      .RS_RUNTIME(_player)
      .RS_RUNTIME(_inertia)
      .RS_RUNTIME(_currentAimWeight)
      .Check([](const PlayerFootsIK& f, engine::Validation& v) { PlayerInertia::CheckBodyOrder(f, v); });
}

void PlayerFootsIK::Init(Player* player, PlayerInertia* inertia) {
  _player = player;
  _inertia = inertia;
  // From here on only this component updates them, after the body and the arms.
  if (_leftFootAim) _leftFootAim->SetEnabled(false);
  if (_rightFootAim) _rightFootAim->SetEnabled(false);
}

void PlayerFootsIK::StartAction() { StartRoutine(ChangeWeights(0)); }

void PlayerFootsIK::EndAction() { StartRoutine(ChangeWeights(1)); }

void PlayerFootsIK::LateUpdate(const engine::Frame&) {
  if (!_inertia || !_leftFootAim || !_rightFootAim) return;
  _leftFootAim->SetTarget(_inertia->AimPosition(Hand::left));
  // The right leg aims past the left leg's aim transform, so the legs trail as a pair.
  const engine::Transform* leftAim = _leftFootAim->AimedTransform();
  if (leftAim) _rightFootAim->SetTarget(_inertia->AimPosition(leftAim->Position()));
  _leftFootAim->UpdateSolver();
  _rightFootAim->UpdateSolver();
}

engine::Routine PlayerFootsIK::ChangeWeights(float value) {
  _currentAimWeight = _leftFootAim ? _leftFootAim->Weight() : 0.0f;
  float t = 0;
  while (true) {
    t = engine::AdvanceProgress(t, world().time().RealDelta(), kFadeSeconds);
    // From the shared start weight: a later blend that overwrote it moves this one's start too.
    const float w = engine::Lerp(_currentAimWeight, value, EasingFunctions::InOutCubic(t));
    if (_leftFootAim) _leftFootAim->SetWeight(w);
    if (_rightFootAim) _rightFootAim->SetWeight(w);
    co_await engine::NextFrame();
    if (!(t < 1)) break;
  }
}

}  // namespace railshot
