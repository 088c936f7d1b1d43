// The level's hit and explosion effects. Each effect is announced in the trace with where it happens; the
// particle systems that show them are still to come, so for now nothing is drawn.
#pragma once

#include <string_view>

#include "engine/core/component.h"
#include "engine/math/math.h"
#include "engine/scene/declare.h"

namespace railshot {

/// Spawns the level's effects; a singleton.
class Particles : public engine::Component {
 public:
  static void Declare(engine::TypeBuilder<Particles>& t);

  /// The level's effects, or null.
  static Particles* Instance() { return instance_.Get(); }
  /// When created: becomes the instance.
  void Awake() override { instance_ = this; }

  /// An explosion at `point` (an explosive prop's centre).
  void BarrelExplosion(engine::Vec3 point);
  /// The character's death at `point`: the explosion effect, told apart in the trace.
  void Death(engine::Vec3 point);
  /// A bullet hitting a person at `point`, facing `direction` (the surface normal).
  void HumanHit(engine::Vec3 point, engine::Vec3 direction);
  /// A bullet hitting anything else.
  void BulletHit(engine::Vec3 point, engine::Vec3 direction);
  /// Sparks where an enemy bullet hits the character.
  void BulletHitSparks(engine::Vec3 point, engine::Vec3 direction);

 private:
  void Spawn(std::string_view kind, engine::Vec3 point);

  static inline engine::Ref<Particles> instance_;
};

}  // namespace railshot
