// A sound source on a scene object: its settings as scene data and one-shots that overlap on the device's
// voices. Mixing, the voice pool and the listener are the sound device's; which clip plays is the caller's.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "engine/core/audio_device.h"
#include "engine/core/component.h"
#include "engine/scene/declare.h"
#include "engine/scene/field_traits.h"

namespace engine {

inline std::span<const EnumEntry> EnumEntries(AudioGroup) {
  static constexpr EnumEntry kEntries[] = {
      {"Master", 0}, {"Music", 1}, {"ScaledSound", 2}, {"UnscaledSound", 3}};
  return kEntries;
}

/// Plays clips once each, from where its object is (3D) or from nowhere in particular (2D). Its voices
/// follow the object while they play and stop when the source goes.
class AudioSource : public Component {
 public:
  static void Declare(TypeBuilder<AudioSource>& t);

  /// When created: takes its number on the sound device.
  void Awake() override;
  /// After animation: carries the voices that still play to where the object now is.
  void LateUpdate(const Frame& f) override;
  /// When destroyed: frees its voices.
  void OnDestroy() override;

  /// Plays `clip` once at `volumeScale` times the source's volume, overlapping what already plays.
  void PlayOneShot(std::shared_ptr<const SoundClip> clip, float volumeScale = 1);
  /// A new object named after `from`'s (run-time numbered), under `parent` or at the scene's root, at world
  /// `position` with no rotation, holding a source with `from`'s settings: a copy of the source alone, never
  /// of the rest of `from`'s object.
  static AudioSource& CopyOf(const AudioSource& from, Transform* parent, Vec3 position);
  /// Takes over every setting of `other` (not its voices).
  void CopySettingsFrom(const AudioSource& other);
  /// What a one-shot started now would play with.
  VoiceSettings Settings() const;
  /// The source's number on the sound device.
  uint64_t Id() const { return id_; }

  // Scene data.
  float volume = 1;
  float pitch = 1;
  bool spatial = false;  ///< 3D when set, else 2D
  float minDistance = 1;
  float maxDistance = 500;
  AudioGroup group = AudioGroup::Master;

 private:
  uint64_t id_ = 0;
  bool playing_ = false;  // a voice may still play: follow the object
};

}  // namespace engine
