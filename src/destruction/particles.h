// The level's hit and explosion effects: each one instantiates its effect template in the scene root and is
// announced in the trace. The particles themselves, and removing an effect once played, are the templates'.
#pragma once

#include <string_view>

#include "engine/core/component.h"
#include "engine/math/math.h"
#include "engine/scene/declare.h"
#include "engine/scene/field_traits.h"

namespace railshot {

/// Spawns the level's effects; a singleton. An effect whose template is not set is only traced.
class Particles : public engine::Component {
 public:
  /// The four templates, each checked to end on its own (see EffectNeverEnds).
  static void Declare(engine::TypeBuilder<Particles>& t);

  /// The level's effects, or null.
  static Particles* Instance() { return instance_.Get(); }
  /// When created: becomes the instance.
  void Awake() override { instance_ = this; }

  /// An explosion at `point` (an explosive prop's centre), unrotated.
  void BarrelExplosion(engine::Vec3 point);
  /// The character's death at `point`: the explosion effect, told apart in the trace.
  void Death(engine::Vec3 point);
  /// A bullet hitting a person at `point`, looking along `direction` (the surface normal).
  void HumanHit(engine::Vec3 point, engine::Vec3 direction);
  /// A bullet hitting anything else.
  void BulletHit(engine::Vec3 point, engine::Vec3 direction);
  /// Sparks where an enemy bullet hits the character.
  void BulletHitSparks(engine::Vec3 point, engine::Vec3 direction);

  /// Why the effect template `tpl` would stay in the scene for ever (a particle system that loops, or a root
  /// without a particle system that removes it when done), or empty when it ends on its own.
  static std::string EffectNeverEnds(const engine::TemplateRef& tpl);

  // Scene data.
  engine::TemplateRef barrelExplosion;   ///< explosions and the character's death
  engine::TemplateRef _humanHit;         ///< a bullet hitting an enemy
  engine::TemplateRef _bulletHit;        ///< a bullet hitting anything else
  engine::TemplateRef _bulletHitSparks;  ///< an enemy bullet hitting the character

 private:
  void Spawn(std::string_view kind, const engine::TemplateRef& tpl, engine::Vec3 point,
             engine::Quat rotation);

  static inline engine::Ref<Particles> instance_;
};

}  // namespace railshot
