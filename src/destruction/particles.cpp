// The effects as trace events: kind and point. The particle systems that draw them join later.
#include "destruction/particles.h"

#include "engine/core/world.h"
#include "engine/scene/field_traits.h"
#include "engine/scene/registry.h"

namespace railshot {

void Particles::Declare(engine::TypeBuilder<Particles>& /*t*/) {}

void Particles::BarrelExplosion(engine::Vec3 point) { Spawn("explosion", point); }
void Particles::Death(engine::Vec3 point) { Spawn("death", point); }
void Particles::HumanHit(engine::Vec3 point, engine::Vec3 /*direction*/) { Spawn("humanHit", point); }
void Particles::BulletHit(engine::Vec3 point, engine::Vec3 /*direction*/) { Spawn("bulletHit", point); }
void Particles::BulletHitSparks(engine::Vec3 point, engine::Vec3 /*direction*/) { Spawn("sparks", point); }

void Particles::Spawn(std::string_view kind, engine::Vec3 point) {
  world().trace().Event("effect", [&](engine::Json& j) {
    j["kind"] = kind;
    j["point"] = engine::Vec3Json(point);
  });
}

}  // namespace railshot
