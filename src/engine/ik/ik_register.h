// Registration of the IK solver component types.
// The solvers' behaviour is their own; the engine's list of types calls this once.
#pragma once

namespace engine {
class Registry;
/// Registers the aim and limb solvers.
void RegisterIkComponents(Registry& registry);
}  // namespace engine
