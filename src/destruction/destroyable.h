// A prop that breaks into fragments when shot or caught in an explosion, and what it is made of. Cutting
// the fragments is the scene's fracture object's; the glass sound is the SoundManager's.
#pragma once

#include <span>

#include "engine/core/component.h"
#include "engine/math/math.h"
#include "engine/scene/declare.h"
#include "engine/scene/field_traits.h"

namespace railshot {

/// A breakable prop.
class Destroyable : public engine::Component {
 public:
  /// What the prop is made of: the character's bullets fly on through Glass and stop at Other.
  enum class Material { Glass = 0, Other = 1 };

  static void Declare(engine::TypeBuilder<Destroyable>& t);

  Material MaterialType() const { return _material; }
  /// Breaks into `fragments` pieces flying from `hitPoint`; a glass prop also sounds. Only the first call
  /// breaks it, however many colliders, bullets or explosions reach it.
  void Destroy(engine::Vec3 hitPoint);
  /// True once broken.
  bool Broken() const { return _broken; }

 private:
  int fragments = 10;
  Material _material = Material::Glass;
  bool _broken = false;
};

inline std::span<const engine::EnumEntry> EnumEntries(Destroyable::Material) {
  static constexpr engine::EnumEntry kEntries[] = {{"Glass", 0}, {"Other", 1}};
  return kEntries;
}

}  // namespace railshot
