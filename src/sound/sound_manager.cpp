// Sounds as trace events: which sound and where. Clips are not chosen yet, so `clip` is null.
#include "sound/sound_manager.h"

#include "engine/core/world.h"
#include "engine/scene/field_traits.h"
#include "engine/scene/registry.h"

namespace railshot {

void SoundManager::Declare(engine::TypeBuilder<SoundManager>& /*t*/) {}

void SoundManager::PlayShot(const engine::Transform& source) { Play("shot", source.Position()); }
void SoundManager::PlayEnemyShot(const engine::Transform& source) { Play("enemyShot", source.Position()); }
void SoundManager::PlayExplosion(engine::Vec3 point) { Play("explosion", point); }
void SoundManager::PlayGlassBreak(engine::Vec3 point) { Play("glassBreak", point); }
void SoundManager::PlayTip() { Play("tip", std::nullopt); }

void SoundManager::Play(std::string_view sound, std::optional<engine::Vec3> position) {
  world().trace().Event("sound.play", [&](engine::Json& j) {
    j["sound"] = sound;
    j["clip"] = nullptr;
    j["position"] = position ? engine::Vec3Json(*position) : engine::Json(nullptr);
  });
}

}  // namespace railshot
