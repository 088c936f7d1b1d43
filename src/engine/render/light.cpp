// The sun's fields and how the renderer finds it.
// What the light does to a surface is in the GL renderer's shader.
#include "engine/render/light.h"

#include "engine/core/world.h"

namespace engine {

void Light::Declare(TypeBuilder<Light>& t) { t.RS_FIELD(color).RS_FIELD(intensity).Min(0); }

const Light* Light::Main(World& world) {
  std::vector<Light*> lights;
  for (GameObject* root : world.Roots()) {
    lights.clear();
    root->GetComponentsInChildren(lights);
    for (const Light* l : lights) {
      if (l->Enabled()) return l;
    }
  }
  return nullptr;
}

Vec3 Light::Direction() const { return transform().Forward(); }

}  // namespace engine
