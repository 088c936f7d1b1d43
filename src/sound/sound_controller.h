// The mixer's slow-motion effects: the music's low-pass cutoff and the scaled sounds' pitch, blended along a
// curve over real time. The mixer itself is the sound device's; when slow motion sounds so is scene data's.
#pragma once

#include "engine/core/audio_mixer.h"
#include "engine/core/component.h"
#include "engine/core/curve.h"
#include "engine/scene/declare.h"

namespace railshot {

/// Drives the mixer's parameters by name; a singleton on the sound object.
class SoundController : public engine::Component {
 public:
  /// The mixer's groups; their names prefix the parameters ("MusicLowCutoff", "ScaledSoundPitch").
  using Group = engine::AudioGroup;

  static void Declare(engine::TypeBuilder<SoundController>& t);

  /// The controller of the sound object, or null before one is made.
  static SoundController* Instance() { return instance_.Get(); }
  /// Called by the sound manager when the sound object is made: becomes the instance.
  void Init();
  /// Into slow motion (true: the music's cutoff down to 500 Hz, the scaled sounds' pitch down to 0.65) or out
  /// of it (false: back to 22000 Hz and 1), over 1 s of real time along `_slowMoCurve`.
  void SlowMo(bool slowMo);

 private:
  engine::Routine ChangeLowPassFilter(Group group, bool toMax, float time);
  engine::Routine ChangePitchFilter(Group group, bool toMax, float time);
  engine::Routine ChangeParameter(Group group, bool toMax, float time, float min, float max,
                                  const char* suffix);

  static inline engine::Ref<SoundController> instance_;

  engine::Curve _slowMoCurve;
};

}  // namespace railshot
