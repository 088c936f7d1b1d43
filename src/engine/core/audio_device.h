// The sound device: voices that play clips once, a listener, and the mixer's group parameters. The OpenAL
// side (engine/audio) and the headless side (engine/platform) implement it; which sounds play is the game's.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/audio_mixer.h"
#include "engine/math/math.h"

namespace engine {

class World;

/// A mono clip of float samples in [-1, 1]; made by code (synthesised), never read from files.
struct SoundClip {
  std::string name;
  int sampleRate = 48000;
  std::vector<float> samples;
  /// The clip's length in seconds at pitch 1.
  double Seconds() const { return sampleRate > 0 ? static_cast<double>(samples.size()) / sampleRate : 0; }
};

/// How a source plays a clip: its settings at the moment the one-shot starts, and where.
struct VoiceSettings {
  float volume = 1;       ///< the source's volume times the play's volume scale
  float pitch = 1;        ///< the source's own pitch; the mixer's group pitch multiplies it
  bool spatial = false;   ///< 3D: placed at `position` and heard from the listener; 2D: centred, unattenuated
  float minDistance = 1;  ///< 3D: full volume up to this distance
  float maxDistance = 500;  ///< 3D: no further attenuation beyond this distance
  AudioGroup group = AudioGroup::Master;
  Vec3 position{0, 0, 0};  ///< world space (left-handed)
};

/// One narrow interface to the sound output. Sources are numbered by their owners (AudioSource); a source
/// may have several voices playing at once.
class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  /// True when a real device is open (sound can be heard or rendered).
  virtual bool Audible() const = 0;
  /// Plays `clip` once on a voice of `source`, overlapping whatever that source already plays.
  virtual void PlayOneShot(uint64_t source, std::shared_ptr<const SoundClip> clip,
                           const VoiceSettings& settings) = 0;
  /// Moves the voices of `source` to `position`; false when none of them plays any more.
  virtual bool MoveSource(uint64_t source, Vec3 position) = 0;
  /// Stops and frees every voice of `source` (its owner is going).
  virtual void ReleaseSource(uint64_t source) = 0;
  /// After drawing, once per frame: places the listener at the game camera, applies the mixer, frees the
  /// voices that ended, and (for a rendering device) renders the frame's real time of samples.
  virtual void EndFrame(World& world) = 0;

  /// The mixer's group parameters ("MusicLowCutoff", "ScaledSoundPitch", ...), read and written by name.
  AudioMixer& mixer() { return mixer_; }
  const AudioMixer& mixer() const { return mixer_; }

 private:
  AudioMixer mixer_;
};

}  // namespace engine
