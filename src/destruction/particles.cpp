// Instantiating the effect templates where hits and explosions happen, tracing each with the count its
// particle systems emit at once, and the load-time check that every effect removes itself.
#include "destruction/particles.h"

#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/particles/particle_system.h"
#include "engine/scene/field_traits.h"
#include "engine/scene/registry.h"
#include "engine/scene/templates.h"

namespace railshot {

namespace {

// Whether any ParticleSystem described in `object` or below it loops.
bool AnyLoops(const engine::Json& object) {
  // A node without a components array adds nothing itself, but its children are still searched
  // below.
  if (auto cs = object.find("components"); cs != object.end() && cs->is_array()) {
    for (const engine::Json& c : *cs) {
      if (c.value("type", "") != "ParticleSystem") continue;
      auto looping = c.find("looping");
      // A missing or non-boolean `looping` counts as not looping. One looping system anywhere in
      // the tree settles the answer.
      if (looping != c.end() && looping->is_boolean() && looping->get<bool>()) return true;
    }
  }
  if (auto children = object.find("children"); children != object.end() && children->is_array()) {
    for (const engine::Json& child : *children) {
      if (AnyLoops(child)) return true;
    }
  }
  return false;
}

// Whether the root itself carries a ParticleSystem that removes it when done.
bool RootRemovesItself(const engine::Json& root) {
  // Children are left out on purpose: a removeWhenDone found only on a child does not count,
  // because the check asks for it on the root.
  auto cs = root.find("components");
  if (cs == root.end() || !cs->is_array()) return false;
  for (const engine::Json& c : *cs) {
    if (c.value("type", "") != "ParticleSystem") continue;
    auto remove = c.find("removeWhenDone");
    if (remove != c.end() && remove->is_boolean() && remove->get<bool>()) return true;
  }
  return false;
}

}  // namespace

std::string Particles::EffectNeverEnds(const engine::TemplateRef& tpl) {
  // An unset template has nothing to check and passes; Spawn then instantiates nothing and only
  // traces the request.
  if (!tpl) return {};
  const engine::Json& root = tpl.tpl->Root();
  const bool loops = AnyLoops(root);
  const bool removes = RootRemovesItself(root);
  // The combined case comes first because either test below would name just half of it. A template
  // that loops in a child and has no removeWhenDone on its root gets this message; with
  // removeWhenDone on the root it gets the next one.
  if (loops && !removes) {
    return "the effect never ends: a particle system in it loops for ever and its root has no particle "
           "system with removeWhenDone";
  }
  if (loops) return "the effect never ends: a particle system in it loops for ever, so it is never done";
  if (!removes) {
    return "the effect is never removed: its root needs a particle system with removeWhenDone";
  }
  return {};
}

void Particles::Declare(engine::TypeBuilder<Particles>& t) {
  t.RS_FIELD(barrelExplosion)
      .RS_FIELD(_humanHit)
      .RS_FIELD(_bulletHit)
      .RS_FIELD(_bulletHitSparks)
      .Check([](const Particles& p, engine::Validation& v) {
        // The names are the ones the errors are reported under. A new template field has to be
        // added here as well as registered above, or its effect goes unchecked.
        const std::pair<const char*, const engine::TemplateRef*> fields[] = {
            {"barrelExplosion", &p.barrelExplosion},
            {"_humanHit", &p._humanHit},
            {"_bulletHit", &p._bulletHit},
            {"_bulletHitSparks", &p._bulletHitSparks}};
        for (const auto& [name, ref] : fields) {
          if (std::string why = EffectNeverEnds(*ref); !why.empty()) v.Error(p, name, why);
        }
      });
}

void Particles::BarrelExplosion(engine::Vec3 point) {
  Spawn("explosion", barrelExplosion, point, engine::kIdentity);
}
// Shares the explosion's template, so changing that template changes the death too; the kind alone
// tells the two apart in the trace.
void Particles::Death(engine::Vec3 point) { Spawn("death", barrelExplosion, point, engine::kIdentity); }
void Particles::HumanHit(engine::Vec3 point, engine::Vec3 direction) {
  // The rotation turns the effect's forward axis along `direction`, so the template has to be
  // authored facing forward.
  Spawn("humanHit", _humanHit, point, engine::LookRotation(direction));
}
void Particles::BulletHit(engine::Vec3 point, engine::Vec3 direction) {
  Spawn("bulletHit", _bulletHit, point, engine::LookRotation(direction));
}
void Particles::BulletHitSparks(engine::Vec3 point, engine::Vec3 direction) {
  Spawn("sparks", _bulletHitSparks, point, engine::LookRotation(direction));
}

void Particles::Spawn(std::string_view kind, const engine::TemplateRef& tpl, engine::Vec3 point,
                      engine::Quat rotation) {
  // Stays 0 when the template is unset or nothing was instantiated.
  int emitted = 0;
  if (tpl) {
    if (engine::GameObject* effect = world().Instantiate(*tpl.tpl, point, rotation)) {
      // The systems play as they are enabled, so what stands now is what the effect emits at once.
      std::vector<engine::ParticleSystem*> systems;
      effect->GetComponentsInChildren(systems);
      // Sums over the whole effect: two systems holding 30 and 10 particles at this moment are
      // traced as 40.
      for (const engine::ParticleSystem* s : systems) emitted += s->ParticleCount();
    }
  }
  // Outside the test above, so a request that spawned nothing still leaves an event.
  world().trace().Event("effect", [&](auto& j) {
    j["kind"] = kind;
    j["point"] = point;
    j["particles"] = emitted;
  });
}

}  // namespace railshot
