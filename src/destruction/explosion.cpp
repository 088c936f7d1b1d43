// Both passes collect their colliders into a list of their own: a chain of explosions runs inside the prop
// pass, and every explosion of it asks the physics world again without disturbing the lists of the others.
#include "destruction/explosion.h"

#include <algorithm>
#include <limits>

#include "destruction/destroyable.h"
#include "destruction/glass.h"
#include "destruction/hit_explosion.h"
#include "encounters/enemy.h"
#include "engine/core/world.h"
#include "engine/physics/physics_world.h"

namespace railshot {

std::vector<Enemy*> Explosion::HitEnemies(engine::World& world, engine::Vec3 explosionPoint,
                                          float explosionRadius) {
  std::vector<engine::Collider*> found;
  world.physics().OverlapSphere(explosionPoint, explosionRadius, engine::LayerMask{engine::kAllLayers},
                                found);
  // An enemy is many colliders (its bones) and is hit once.
  std::vector<Enemy*> enemies;
  for (const engine::Collider* c : found) {
    Enemy* e = c->gameObject().GetComponentInParent<Enemy>();
    if (e && std::find(enemies.begin(), enemies.end(), e) == enemies.end()) enemies.push_back(e);
  }
  for (Enemy* e : enemies) {
    e->Hit(std::numeric_limits<float>::max(), engine::Normalize(e->transform().Position() - explosionPoint));
  }
  return enemies;
}

void Explosion::HitProps(engine::World& world, engine::Vec3 explosionPoint, float explosionRadius) {
  std::vector<engine::Collider*> found;
  world.physics().OverlapSphere(explosionPoint, explosionRadius, engine::LayerMask{engine::kAllLayers},
                                found);
  for (const engine::Collider* c : found) {
    const engine::GameObject& o = c->gameObject();
    if (Glass* g = o.GetComponentInParent<Glass>()) {
      g->Destroy(engine::Normalize(g->transform().Position() - explosionPoint));
    } else if (HitExplosion* h = o.GetComponentInParent<HitExplosion>()) {
      h->Hit();
    } else if (Destroyable* d = o.GetComponentInParent<Destroyable>()) {
      d->Destroy(explosionPoint);
    }
  }
}

}  // namespace railshot
