// Material and override handling shared by the mesh and figure renderers.
// Building batches and talking to the GPU happen in the draw list and the GL renderer.
#include "engine/render/object_renderer.h"

#include "engine/core/world.h"
#include "engine/render/render_lists.h"
#include "engine/scene/loader.h"

namespace engine {

ObjectRenderer::ObjectRenderer() { SetListMembership(RenderLists::Membership<ObjectRenderer>()); }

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

const SurfaceValues& ObjectRenderer::Surface() const {
  const Material* m = material.material.get();
  // No material and a material that was never written both give the defaults, so 0 stands for both.
  const uint64_t materialVersion = m ? m->Values().Version() : 0;
  if (surfaceResolved_ && surfaceMaterialVersion_ == materialVersion &&
      surfaceBlockVersion_ == block_.Version()) {
    return surface_;
  }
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
  surface_ = s;
  surfaceMaterialVersion_ = materialVersion;
  surfaceBlockVersion_ = block_.Version();
  surfaceResolved_ = true;
  return surface_;
}

void ObjectRenderer::Submit(DrawList&) const {}

}  // namespace engine
