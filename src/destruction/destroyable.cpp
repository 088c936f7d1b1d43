// Breaking a prop: the fragment count set on the fracture object just before the request, the trace of
// the break, and the glass sound at the hit point.
#include "destruction/destroyable.h"

#include "engine/core/world.h"
#include "engine/fracture/mesh_fracture.h"
#include "engine/scene/registry.h"
#include "sound/sound_manager.h"

namespace railshot {

void Destroyable::Declare(engine::TypeBuilder<Destroyable>& t) {
  t.RS_FIELD(fragments).Positive().RS_FIELD(_material).RS_RUNTIME(_broken).NeedsInScene<engine::MeshFracture>(
      "a breakable prop breaks into fragments");
}

void Destroyable::Destroy(engine::Vec3 hitPoint) {
  if (_broken) return;
  _broken = true;
  int made = 0;
  if (engine::MeshFracture* fracture = engine::MeshFracture::Instance()) {
    fracture->fragmentCount = fragments;
    made = fracture->Break(gameObject(), hitPoint);
  }
  world().trace().Event("prop.break", [&](auto& j) {
    j["prop"] = engine::TracePath(transform());
    j["fragments"] = made;
  });
  if (_material == Material::Glass) {
    if (SoundManager* s = SoundManager::Instance()) s->PlayGlassBreak(hitPoint);
  }
}

}  // namespace railshot
