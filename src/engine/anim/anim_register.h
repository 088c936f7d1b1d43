// Registration of the animation component types.
#pragma once

namespace engine {
class Registry;
/// Registers the animation components (the animator).
void RegisterAnimComponents(Registry& registry);
}  // namespace engine
