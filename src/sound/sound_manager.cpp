// Choosing a clip and playing it on the sound's own source, on a caller's source, or on a copy of the
// source placed in the world; the sound object's survival across scene loads; and the table's scene data.
// Mixing and the voices are the engine's sound layer's.
#include "sound/sound_manager.h"

#include "engine/core/world.h"
#include "engine/scene/field_traits.h"
#include "engine/scene/registry.h"
#include "sound/sound_controller.h"

namespace railshot {

namespace {

// Keeps the clip choices' stream apart from the game's and every other stream of the same seed.
constexpr uint64_t kStreamSalt = 0x50d5c11b5ull;

// Whether `t` is `root` or below it.
bool IsUnder(const engine::Transform& t, const engine::Transform& root) {
  for (const engine::Transform* p = &t; p; p = p->Parent()) {
    if (p == &root) return true;
  }
  return false;
}

using Info = SoundManager::SoundInfo;

}  // namespace

void SoundManager::Declare(engine::TypeBuilder<SoundManager>& t) {
  t.RS_FIELD(_startButton)
      .RS_FIELD(_shootSound)
      .RS_FIELD(_enemyShootSound)
      .RS_FIELD(_stepSound)
      .RS_FIELD(_jumpUp)
      .RS_FIELD(_jumpDown)
      .RS_FIELD(_killGlitch)
      .RS_FIELD(_tipSound)
      .RS_FIELD(_explosion)
      .RS_FIELD(_endLevelDigital)
      .RS_FIELD(_phoneHangUp)
      .RS_FIELD(_glassBreak)
      .RS_OP(PlayRunStep)
      .RS_OP(PlayStartButton)
      .RS_OP(PlayTip)
      .RS_OP(PlayEndLevelDigital)
      .RS_OP(PlayPhoneHangUp)
      .RS_OP(PlayJumpUp)
      .RS_OP(PlayJumpDown)
      .Check([](const SoundManager& m, engine::Validation& v) {
        const std::pair<const char*, const Info*> table[] = {{"_startButton", &m._startButton},
                                                             {"_shootSound", &m._shootSound},
                                                             {"_enemyShootSound", &m._enemyShootSound},
                                                             {"_stepSound", &m._stepSound},
                                                             {"_jumpUp", &m._jumpUp},
                                                             {"_jumpDown", &m._jumpDown},
                                                             {"_killGlitch", &m._killGlitch},
                                                             {"_tipSound", &m._tipSound},
                                                             {"_explosion", &m._explosion},
                                                             {"_endLevelDigital", &m._endLevelDigital},
                                                             {"_phoneHangUp", &m._phoneHangUp},
                                                             {"_glassBreak", &m._glassBreak}};
        for (const auto& [field, info] : table) {
          const engine::AudioSource* source = info->Source();
          // The kill effect plays on a source its caller brings; every other sound needs its own to play.
          if (!source && !info->Clips().empty() && info != &m._killGlitch) {
            v.Error(m, field, "has clips but no _source to play them on");
          }
          if (source && !IsUnder(source->transform(), m.transform())) {
            v.Error(m, field,
                    "_source " + source->transform().Path() +
                        " is not on the sound object or below it: it would go with the level while the sound "
                        "object stays");
          }
        }
      });
}

void SoundManager::Awake() {
  // A sound object of another world (a test's second world) does not count: each world keeps its own.
  if (instance_ && instance_.Get() != this && &instance_->world() == &world()) {
    world().Destroy(&gameObject());
    return;
  }
  instance_ = this;
  random_.Seed(world().Seed() ^ kStreamSalt);
  transform().SetParent(nullptr, true);
  if (auto* controller = GetComponent<SoundController>()) controller->Init();
  world().DontDestroyOnLoad(&gameObject());
  // The clips are made now, at start-up, rather than at the first shot.
  engine::ClipBank::Of(world());
}

void SoundManager::PlayShot(engine::AudioSource* source) { PlaySound(_shootSound, source, "shot"); }
void SoundManager::PlayEnemyShot(engine::AudioSource* source) {
  PlaySound(_enemyShootSound, source, "enemyShot");
}
void SoundManager::PlayRunStep() { PlaySound(_stepSound, "step"); }
void SoundManager::PlayStartButton() { PlaySound(_startButton, "startButton"); }
void SoundManager::PlayTip() { PlaySound(_tipSound, "tip"); }
void SoundManager::PlayExplosion(engine::Vec3 point) { PlaySound(_explosion, point, "explosion"); }
void SoundManager::PlayEndLevelDigital() { PlaySound(_endLevelDigital, "endLevelDigital"); }
void SoundManager::PlayPhoneHangUp() { PlaySound(_phoneHangUp, "phoneHangUp"); }
void SoundManager::PlayJumpUp() { PlaySound(_jumpUp, "jumpUp"); }
void SoundManager::PlayJumpDown() { PlaySound(_jumpDown, "jumpDown"); }
void SoundManager::PlayKillGlitch(engine::AudioSource* source) {
  PlaySound(_killGlitch, source, "killGlitch");
}
void SoundManager::PlayGlassBreak(engine::Vec3 position) { PlaySound(_glassBreak, position, "glassBreak"); }

void SoundManager::PlaySound(const SoundInfo& info, std::string_view sound) {
  Play(info, info.Source(), sound, std::nullopt);
}

void SoundManager::PlaySound(const SoundInfo& info, engine::AudioSource* source, std::string_view sound) {
  Play(info, source, sound, source ? std::optional(source->transform().Position()) : std::nullopt);
}

void SoundManager::PlaySound(const SoundInfo& info, engine::Vec3 position, std::string_view sound) {
  // The copy is of the source alone: a copy of its object would be a second sound object.
  if (info.Clips().empty() || !info.Source()) return;
  engine::AudioSource& copy = engine::AudioSource::CopyOf(*info.Source(), nullptr, position);
  Play(info, &copy, sound, position);
}

void SoundManager::Play(const SoundInfo& info, engine::AudioSource* source, std::string_view sound,
                        std::optional<engine::Vec3> position) {
  // An empty list plays nothing and draws nothing, so the later choices stay as they would have been.
  if (info.Clips().empty() || !source) return;
  const engine::AudioClipRef& clip =
      info.Clips()[static_cast<std::size_t>(random_.Range(0, static_cast<int>(info.Clips().size())))];
  source->PlayOneShot(engine::ClipBank::Of(world()).Get(clip.name));
  world().trace().Event("sound.play", [&](auto& j) {
    j["sound"] = sound;
    j["clip"] = clip.name;
    j["position"] = position;
  });
}

}  // namespace railshot

namespace engine {

Json FieldTraits<railshot::SoundManager::SoundInfo>::Get(const railshot::SoundManager::SoundInfo& v) {
  return Json{{"_clips", FieldTraits<std::vector<AudioClipRef>>::Get(v._clips)},
              {"_source", FieldTraits<Ref<AudioSource>>::Get(v._source)}};
}

void FieldTraits<railshot::SoundManager::SoundInfo>::Write(TraceValue& out,
                                                           const railshot::SoundManager::SoundInfo& v) {
  out.BeginObject();
  out.Key("_clips");
  WriteField(out, v._clips);
  out.Key("_source");
  WriteField(out, v._source);
  out.EndObject();
}

bool FieldTraits<railshot::SoundManager::SoundInfo>::Set(railshot::SoundManager::SoundInfo& v, const Json& j,
                                                         FieldContext& ctx) {
  if (!j.is_object()) {
    ctx.Fail("expected { \"_clips\": [...], \"_source\": { \"ref\": PATH } }, got " + j.dump());
    return false;
  }
  bool ok = true;
  for (auto it = j.begin(); it != j.end(); ++it) {
    if (it.key() != "_clips" && it.key() != "_source") {
      ctx.Fail("unknown key \"" + it.key() + "\"", "/" + it.key());
      ok = false;
    }
  }
  if (auto it = j.find("_clips"); it != j.end()) {
    IndexedFieldContext sub(ctx, "/_clips");
    ok = FieldTraits<std::vector<AudioClipRef>>::Set(v._clips, *it, sub) && ok;
  }
  if (auto it = j.find("_source"); it != j.end()) {
    IndexedFieldContext sub(ctx, "/_source");
    ok = FieldTraits<Ref<AudioSource>>::Set(v._source, *it, sub) && ok;
  }
  return ok;
}

}  // namespace engine
