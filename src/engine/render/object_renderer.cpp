// Material and override handling shared by the mesh and figure renderers.
// Building batches and talking to the GPU happen in the draw list and the GL renderer.
#include "engine/render/object_renderer.h"

#include "engine/core/world.h"
#include "engine/scene/loader.h"

namespace engine {

void ObjectRenderer::Declare(TypeBuilder<ObjectRenderer>& t) {
  t.RS_FIELD(material).Op("SetMaterial", &ObjectRenderer::SetMaterialAsset);
}

bool ObjectRenderer::SetMaterialAsset(const std::string& name) {
  std::vector<LoadError> errors;
  auto asset =
      std::static_pointer_cast<const Material>(world().Loader().Asset(name, Material::Kind(), errors));
  if (!asset) return false;
  material = {name, std::move(asset)};
  return true;
}

SurfaceValues ObjectRenderer::Surface() const {
  const Material* m = material.material.get();
  auto color = [&](std::string_view name) {
    if (auto c = block_.GetColor(name)) return *c;
    return m ? m->GetColor(name) : Material::DefaultColor(name);
  };
  SurfaceValues s;
  s.color = color(kColorProperty);
  s.specColor = color(kSpecColorProperty);
  s.emission = color(kEmissionProperty);
  if (auto f = block_.GetFloat(kShininessProperty)) {
    s.shininess = *f;
  } else {
    s.shininess = m ? m->GetFloat(kShininessProperty) : Material::DefaultFloat(kShininessProperty);
  }
  return s;
}

void ObjectRenderer::Submit(DrawList&) const {}

}  // namespace engine
