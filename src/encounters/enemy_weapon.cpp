// An enemy weapon's shot: the bullet in the scene root, the flash on the muzzle for two seconds of game time,
// the shot sound. The bullet's flight is EnemyBullet's; the sound itself the sound manager's.
#include "encounters/enemy_weapon.h"

#include "encounters/enemy_bullet.h"
#include "engine/core/world.h"
#include "engine/scene/registry.h"
#include "engine/scene/templates.h"
#include "sound/sound_manager.h"

namespace railshot {

namespace {
constexpr double kMuzzleSeconds = 2.0;

// Whether a template's root carries a component of the type named `type`.
bool RootHas(const engine::TemplateRef& ref, std::string_view type) {
  if (!ref) return true;  // unset: the Required constraint speaks
  const engine::Json& root = ref.tpl->Root();
  auto it = root.find("components");
  if (it == root.end() || !it->is_array()) return false;
  for (const engine::Json& c : *it) {
    auto t = c.find("type");
    if (t != c.end() && t->is_string() && t->get<std::string>() == type) return true;
  }
  return false;
}
}  // namespace

void EnemyWeapon::Declare(engine::TypeBuilder<EnemyWeapon>& t) {
  t.RS_FIELD(_aimTransform)
      .Required("the arm's aim solver points it at the character")
      .RS_FIELD(_shootTransform)
      .Required("bullets and the muzzle flash start there")
      .RS_FIELD(bulletTemplate)
      .Required("every shot fires one")
      .RS_FIELD(_muzzleTemplate)
      .RS_FIELD(_overrideController)
      .RS_FIELD(_secondHandTransform)
      .RS_RUNTIME(_audioSource)
      .Check([](const EnemyWeapon& w, engine::Validation& v) {
        if (!RootHas(w.bulletTemplate, "EnemyBullet"))
          v.Error(w, "bulletTemplate", "the template's root has no EnemyBullet to fly it");
      });
}

void EnemyWeapon::Start() {
  // A copy per weapon, under the weapon and at its muzzle: each weapon sounds from where it fires.
  SoundManager* sound = SoundManager::Instance();
  if (!sound || !sound->EnemyShotSource() || _audioSource) return;
  const engine::Vec3 at = (_shootTransform ? *_shootTransform : transform()).Position();
  _audioSource = &engine::AudioSource::CopyOf(*sound->EnemyShotSource(), &transform(), at);
}

EnemyBullet* EnemyWeapon::ShootToPlayer(bool damagePlayer) {
  engine::Transform& muzzle = _shootTransform ? *_shootTransform : transform();
  const engine::Vec3 position = muzzle.Position();
  const engine::Quat rotation = muzzle.Rotation();
  EnemyBullet* bullet = nullptr;
  if (engine::GameObject* o =
          bulletTemplate ? world().Instantiate(*bulletTemplate.tpl, position, rotation) : nullptr) {
    bullet = o->GetComponent<EnemyBullet>();
    if (bullet) bullet->Init(damagePlayer);
  }
  if (_muzzleTemplate) {
    if (engine::GameObject* flash = world().Instantiate(*_muzzleTemplate.tpl, position, rotation, &muzzle))
      world().Destroy(flash, kMuzzleSeconds);
  }
  if (SoundManager* sound = SoundManager::Instance()) {
    if (!_audioSource) Start();
    sound->PlayEnemyShot(_audioSource.Get());
  }
  return bullet;
}

}  // namespace railshot
