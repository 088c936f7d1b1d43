// The hand and foot flames and the trails of the character: switching them, and the foot flames' fade.
#include "player/player_flames.h"

#include "engine/core/world.h"
#include "engine/particles/particle_system.h"
#include "engine/render/trail_renderer.h"
#include "engine/scene/registry.h"

namespace railshot {

namespace {
constexpr float kFadeSeconds = 1;
// Switching the feet "off" only dims them to half their authored strength; FeetStop is what stops
// them.
constexpr float kFootsOff = 0.5f;
}  // namespace

void PlayerFlames::Declare(engine::TypeBuilder<PlayerFlames>& t) {
  t.RS_FIELD(_handLeft)
      .RS_FIELD(_handRight)
      .RS_FIELD(_feet)
      .RS_FIELD(_trails)
      .RS_RUNTIME(_idleSpeedMultiplier)
      .RS_RUNTIME(_idleLifetimeMultiplier)
      .RS_RUNTIME(_currentMultiplier)
      .RS_OP(FootsSetActive)
      .Check([](const PlayerFlames& f, engine::Validation& v) {
        if (f._feet.empty()) {
          v.Error(f, "_feet",
                  "needs at least one foot flame: the first one's authored strength is what the fades scale");
        }
        for (std::size_t i = 0; i < f._feet.size(); ++i) {
          if (!f._feet[i]) v.Error(f, "_feet", "foot flame " + std::to_string(i) + " is not set");
        }
      });
}

void PlayerFlames::Start() {
  // Without a first foot there is no authored strength to read, and the idle multipliers keep
  // their initial values.
  if (_feet.empty() || !_feet[0]) return;
  // Read once, before any fade overwrites these fields. Taken later, they could already be scaled,
  // and half of a halved value would leave a quarter.
  _idleSpeedMultiplier = _feet[0]->speedMultiplier;
  _idleLifetimeMultiplier = _feet[0]->lifetimeMultiplier;
}

void PlayerFlames::HandsSetActive(bool value) {
  for (engine::ParticleSystem* hand : {_handLeft.Get(), _handRight.Get()}) {
    if (!hand) continue;
    if (value) {
      hand->Play();
    } else {
      hand->Stop();
    }
  }
}

void PlayerFlames::FootsSetActive(bool value) { StartRoutine(SetFootMultiplierAnim(value ? 1 : kFootsOff)); }

void PlayerFlames::DisableAll() {
  if (_handLeft) _handLeft->Stop();
  if (_handRight) _handRight->Stop();
  // A fade still running afterwards only changes multipliers and does not call Play, so it does
  // not restart the stopped feet.
  FeetStop();
  SetTrailsActive(false);
}

void PlayerFlames::SetTrailsActive(bool active) {
  for (const auto& trail : _trails)
    if (trail) trail->emitting = active;
}

void PlayerFlames::SetFeetMultiplier(float value) {
  // Every foot takes the first one's authored values, so feet authored apart end up alike.
  for (const auto& foot : _feet) {
    if (!foot) continue;
    foot->speedMultiplier = _idleSpeedMultiplier * value;
    foot->lifetimeMultiplier = _idleLifetimeMultiplier * value;
  }
}

void PlayerFlames::FeetStop() {
  for (const auto& foot : _feet)
    if (foot) foot->Stop();
}

engine::Routine PlayerFlames::SetFootMultiplierAnim(float endValue) {
  float t = 0;
  while (true) {
    // Progress runs on real time, so slow motion does not lengthen the fade.
    t = engine::AdvanceProgress(t, world().time().RealDelta(), kFadeSeconds);
    // The starting value stays fixed during the fade, which makes it linear: from 1 to 0.5,
    // progress 0.4 gives 0.8.
    SetFeetMultiplier(engine::Lerp(_currentMultiplier, endValue, t));
    co_await engine::NextFrame();
    // Tested after the value is applied, so the end value at progress 1 is set before the loop
    // ends.
    if (!(t < 1)) break;
  }
  // Stored only at the end, because changing it inside the loop would move the starting point of
  // the blend every frame.
  _currentMultiplier = endValue;
}

}  // namespace railshot
