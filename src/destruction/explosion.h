// An explosion's reach: the enemies it kills or pushes, and the glass, explosive and breakable props it
// sets off. The enemies' deaths, the props' reactions and the chains they start are their own.
#pragma once

#include <vector>

#include "engine/math/math.h"

namespace engine {
class World;
}

namespace railshot {

class Enemy;

/// The two operations of an explosion; never instantiated.
class Explosion {
 public:
  Explosion() = delete;
  /// Hits every enemy with a collider within `explosionRadius` of `explosionPoint` once, with lethal
  /// damage from the centre. Returns them, in the order they were hit.
  static std::vector<Enemy*> HitEnemies(engine::World& world, engine::Vec3 explosionPoint,
                                        float explosionRadius);
  /// Breaks the glass, sets off the explosive props and breaks the breakable props whose colliders are
  /// within the radius, once per collider (each prop's own guard keeps it to one break).
  static void HitProps(engine::World& world, engine::Vec3 explosionPoint, float explosionRadius);
};

}  // namespace railshot
