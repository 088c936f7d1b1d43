// Registration of the user-interface component types under their scene names ("UI.Button").
// The engine's registration calls this; each type declares its own fields.
#pragma once

namespace engine {
class Registry;
/// Registers the user-interface components (canvas, rectangles, images, text, buttons, groups, dropdowns).
void RegisterUiComponents(Registry& registry);
}  // namespace engine
