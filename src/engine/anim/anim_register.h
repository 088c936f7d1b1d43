// Registration of the animation component types.
// The asset kinds (clips, controllers, overrides) come with the fields that name them.
#pragma once

namespace engine {
class Registry;
/// Registers the animation components (the animator).
void RegisterAnimComponents(Registry& registry);
}  // namespace engine
