// The drawing subsystem's component types, under the names scene files use.
// Each type declares its own fields.
#include "engine/render/render_register.h"

#include "engine/render/figure_bone.h"
#include "engine/render/figure_renderer.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_settings.h"
#include "engine/scene/registry.h"

namespace engine {

void RegisterRenderComponents(Registry& registry) {
  registry.Register<ObjectRenderer>("Renderer");
  registry.Register<MeshRenderer, ObjectRenderer>("MeshRenderer");
  registry.Register<FigureRenderer, ObjectRenderer>("FigureRenderer");
  registry.Register<FigureBone>("FigureBone");
  registry.Register<Light>("Light");
  registry.Register<RenderSettings>("RenderSettings");
}

}  // namespace engine
