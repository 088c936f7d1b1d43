// Registration of the drawing components (renderers, figure bones, the sun, render settings).
// The camera is registered with the engine's own list.
#pragma once

namespace engine {

class Registry;

/// Registers "Renderer", "MeshRenderer", "FigureRenderer", "FigureBone", "Light" and "RenderSettings".
void RegisterRenderComponents(Registry& registry);

}  // namespace engine
