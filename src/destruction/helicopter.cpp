// The helicopter breaks only with its one explosion: the chains that reach it again find it already gone.
#include "destruction/helicopter.h"

#include "engine/core/world.h"
#include "engine/fracture/mesh_fracture.h"
#include "engine/scene/field_traits.h"
#include "engine/scene/registry.h"

namespace railshot {

void Helicopter::Declare(engine::TypeBuilder<Helicopter>& t) {
  t.RS_FIELD(_fragments).Positive().NeedsInScene<engine::MeshFracture>("a helicopter breaks into fragments");
}

void Helicopter::Hit(float /*damage*/, engine::Vec3 /*direction*/) {
  if (!Explode()) return;
  engine::MeshFracture* fracture = engine::MeshFracture::Instance();
  if (!fracture) return;
  fracture->fragmentCount = _fragments;
  const int made = fracture->Break(gameObject(), CenterOfObject());
  world().trace().Event("prop.break", [&](auto& j) {
    j["prop"] = engine::TracePath(transform());
    j["fragments"] = made;
  });
}

}  // namespace railshot
