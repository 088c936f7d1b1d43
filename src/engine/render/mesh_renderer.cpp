// One instance per mesh renderer, placed by the object's cached world matrix.
// Materials and overrides are resolved by the base renderer.
#include "engine/render/mesh_renderer.h"

#include "engine/core/transform.h"
#include "engine/render/draw_list.h"

namespace engine {

void MeshRenderer::Declare(TypeBuilder<MeshRenderer>& t) { t.RS_FIELD(mesh); }

void MeshRenderer::Submit(DrawList& out) const {
  out.Add(Mesh::Builtin(mesh), material.material.get(), Surface(), transform().LocalToWorld());
}

}  // namespace engine
