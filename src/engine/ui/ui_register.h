// Registration of the user-interface component types.
#pragma once

namespace engine {
class Registry;
/// Registers the user-interface components (canvas, rectangles, images, text, buttons, groups, dropdowns).
void RegisterUiComponents(Registry& registry);
}  // namespace engine
