// An explosive helicopter: explodes on its first hit and breaks into fragments through the scene's fracture
// object. The explosion is HitExplosion's; cutting and flying the fragments are the fracture's.
#pragma once

#include "destruction/hit_explosion.h"

namespace railshot {

/// A helicopter that blows up and falls apart.
class Helicopter : public HitExplosion {
 public:
  static void Declare(engine::TypeBuilder<Helicopter>& t);
  using HitExplosion::Hit;
  /// Explodes and breaks into `_fragments` pieces, both once.
  void Hit(float damage, engine::Vec3 direction) override;

 private:
  int _fragments = 20;
};

}  // namespace railshot
