// The sun's fields and how the renderer finds it.
// What the light does to a surface is in the GL renderer's shader.
#include "engine/render/light.h"

#include "engine/core/world.h"
#include "engine/render/render_lists.h"

namespace engine {

Light::Light() { SetListMembership(RenderLists::Membership<Light>()); }

void Light::Declare(TypeBuilder<Light>& t) { t.RS_FIELD(color).RS_FIELD(intensity).Min(0); }

const Light* Light::Main(World& world) {
  const auto lights = RenderLists::Of(world).lights.Items();
  return lights.empty() ? nullptr : lights[0];
}

Vec3 Light::Direction() const { return transform().Forward(); }

}  // namespace engine
