// Starting one-shots with the source's settings and keeping its voices where the object is.
// The voices themselves (the pool, what ends when) are the sound device's.
#include "engine/audio/audio_source.h"

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/scene/registry.h"

namespace engine {

namespace {
// Numbers are never reused in a process, so a late call about a source that went reaches no other.
uint64_t g_nextSourceId = 1;
}  // namespace

void AudioSource::Declare(TypeBuilder<AudioSource>& t) {
  t.RS_FIELD(volume)
      .Min(0)
      .RS_FIELD(pitch)
      .Positive()
      .RS_FIELD(spatial)
      .RS_FIELD(minDistance)
      .Positive()
      .RS_FIELD(maxDistance)
      .Positive()
      .RS_FIELD(group)
      .RS_RUNTIME(playing_)
      .Check([](const AudioSource& s, Validation& v) {
        if (s.maxDistance < s.minDistance) {
          v.Error(s, "maxDistance", "is below minDistance: the attenuation would run backwards");
        }
      });
}

void AudioSource::Awake() { id_ = g_nextSourceId++; }

void AudioSource::LateUpdate(const Frame&) {
  if (playing_) playing_ = world().audio().MoveSource(id_, transform().Position());
}

void AudioSource::OnDestroy() {
  if (id_ != 0) world().audio().ReleaseSource(id_);
}

void AudioSource::PlayOneShot(std::shared_ptr<const SoundClip> clip, float volumeScale) {
  if (!clip) return;
  if (id_ == 0) id_ = g_nextSourceId++;
  VoiceSettings s = Settings();
  s.volume *= volumeScale;
  world().audio().PlayOneShot(id_, std::move(clip), s);
  playing_ = true;
}

AudioSource& AudioSource::CopyOf(const AudioSource& from, Transform* parent, Vec3 position) {
  GameObject& o = from.world().CreateObject(from.gameObject().Name(), parent);
  o.transform().SetPositionAndRotation(position, kIdentity);
  auto& copy = o.AddComponent<AudioSource>();
  copy.CopySettingsFrom(from);
  return copy;
}

void AudioSource::CopySettingsFrom(const AudioSource& other) {
  volume = other.volume;
  pitch = other.pitch;
  spatial = other.spatial;
  minDistance = other.minDistance;
  maxDistance = other.maxDistance;
  group = other.group;
}

VoiceSettings AudioSource::Settings() const {
  VoiceSettings s;
  s.volume = volume;
  s.pitch = pitch;
  s.spatial = spatial;
  s.minDistance = minDistance;
  s.maxDistance = maxDistance;
  s.group = group;
  s.position = transform().Position();
  return s;
}

}  // namespace engine
