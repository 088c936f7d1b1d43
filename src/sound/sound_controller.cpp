// The two filter routines: a blend weight from the curve over real time, mapped onto each effect's range and
// written to the mixer parameter by name. Applying the parameter to what plays is the sound device's.
#include "sound/sound_controller.h"

#include <algorithm>
#include <string>

#include "engine/core/world.h"
#include "engine/math/math.h"
#include "engine/scene/registry.h"

namespace railshot {

namespace {
constexpr float kMinCutoff = 500;
constexpr float kMaxCutoff = 22000;
constexpr float kMinPitch = 0.65f;
constexpr float kMaxPitch = 1;
constexpr float kSlowMoSeconds = 1;
}  // namespace

void SoundController::Declare(engine::TypeBuilder<SoundController>& t) {
  t.RS_FIELD(_slowMoCurve).RS_OP(SlowMo);
}

void SoundController::Init() { instance_ = this; }

void SoundController::SlowMo(bool slowMo) {
  StartRoutine(ChangeLowPassFilter(Group::Music, !slowMo, kSlowMoSeconds));
  StartRoutine(ChangePitchFilter(Group::ScaledSound, !slowMo, kSlowMoSeconds));
}

engine::Routine SoundController::ChangeLowPassFilter(Group group, bool toMax, float time) {
  return ChangeParameter(group, toMax, time, kMinCutoff, kMaxCutoff, "LowCutoff");
}

engine::Routine SoundController::ChangePitchFilter(Group group, bool toMax, float time) {
  return ChangeParameter(group, toMax, time, kMinPitch, kMaxPitch, "Pitch");
}

engine::Routine SoundController::ChangeParameter(Group group, bool toMax, float time, float min, float max,
                                                 const char* suffix) {
  const std::string name = std::string(engine::AudioGroupName(group)) + suffix;
  float t = 0;
  do {
    t = engine::AdvanceProgress(t, world().time().RealDelta(), time);
    const float w = std::clamp(_slowMoCurve.Evaluate(toMax ? t : 1 - t), 0.0f, 1.0f);
    world().audio().mixer().Set(name, min + (max - min) * w);
    co_await engine::NextFrame();
  } while (t < 1);
}

}  // namespace railshot
