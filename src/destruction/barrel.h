// An explosive barrel: explodes on its first hit and is removed at the end of that frame. The explosion
// itself is HitExplosion's.
#pragma once

#include "destruction/hit_explosion.h"

namespace railshot {

/// A barrel that blows up and disappears.
class Barrel : public HitExplosion {
 public:
  static void Declare(engine::TypeBuilder<Barrel>& t);
  using HitExplosion::Hit;
  /// Explodes (once) and goes at the end of the frame.
  void Hit(float damage, engine::Vec3 direction) override;
};

}  // namespace railshot
