// The explosion of an explosive prop, depth first: a prop it sets off explodes completely (its own chain
// included) before the next collider of this one is handled; the flag ends every cycle.
#include "destruction/hit_explosion.h"

#include "destruction/explosion.h"
#include "destruction/particles.h"
#include "encounters/enemy.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/scene/field_traits.h"
#include "engine/scene/registry.h"
#include "sound/sound_manager.h"

namespace railshot {

void HitExplosion::Declare(engine::TypeBuilder<HitExplosion>& t) {
  t.RS_FIELD(explosionRadius).Min(0).RS_FIELD(centerOfObject).RS_RUNTIME(destroyed).RS_RUNTIME(hitObject);
}

engine::Vec3 HitExplosion::CenterOfObject() const {
  return transform().Position() + transform().Rotation() * centerOfObject;
}

void HitExplosion::Hit(float /*damage*/, engine::Vec3 /*direction*/) { Explode(); }

bool HitExplosion::Explode() {
  if (destroyed) return false;
  destroyed = true;
  const engine::Vec3 center = CenterOfObject();
  if (Particles* p = Particles::Instance()) p->BarrelExplosion(center);
  if (SoundManager* s = SoundManager::Instance()) s->PlayExplosion(center);
  const std::vector<Enemy*> enemies = Explosion::HitEnemies(world(), center, explosionRadius);
  world().trace().Event("prop.explode", [&](auto& j) {
    j["prop"] = engine::TracePath(transform());
    j["center"] = center;
    j["radius"] = engine::FloatJson(explosionRadius);
    j["enemies"] =
        engine::TraceList(enemies, [](const Enemy* e) { return engine::TracePath(e->transform()); });
  });
  Explosion::HitProps(world(), center, explosionRadius);
  return true;
}

void HitExplosion::DrawGizmos(engine::DebugDraw& draw) const {
  draw.SetColor({1, 0, 0, 1});
  draw.DrawWireSphere(CenterOfObject(), explosionRadius);
  draw.DrawSphere(CenterOfObject(), 0.1f);
}

}  // namespace railshot
