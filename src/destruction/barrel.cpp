// The barrel's removal follows its one explosion; a barrel reached again by its own chain stays exploded.
#include "destruction/barrel.h"

#include "engine/core/world.h"
#include "engine/scene/registry.h"

namespace railshot {

void Barrel::Declare(engine::TypeBuilder<Barrel>& /*t*/) {}

void Barrel::Hit(float /*damage*/, engine::Vec3 /*direction*/) {
  if (Explode()) world().Destroy(&gameObject());
}

}  // namespace railshot
