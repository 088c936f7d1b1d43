// The level's effects: explosions, hits, impacts. For now only the singleton that the character calls at
// its death; the effects themselves come with the hit particles.
#pragma once

#include "engine/core/component.h"
#include "engine/math/math.h"

namespace railshot {

/// Spawns the level's effects; a singleton.
class Particles : public engine::Component {
 public:
  /// The level's effects, or null.
  static Particles* Instance() { return instance_.Get(); }
  /// When created: becomes the instance.
  void Awake() override { instance_ = this; }
  /// A barrel explosion at `position` (no effect is drawn yet).
  void BarrelExplosion(engine::Vec3 position) { lastExplosion_ = position; }

 private:
  static inline engine::Ref<Particles> instance_;
  engine::Vec3 lastExplosion_{0, 0, 0};
};

}  // namespace railshot
