// Registration of the IK solver component types.
// Their shared base is a C++ class only: it has no fields of its own to declare.
#include "engine/ik/ik_register.h"

#include "engine/ik/aim_ik.h"
#include "engine/ik/limb_ik.h"
#include "engine/scene/registry.h"

namespace engine {

void RegisterIkComponents(Registry& registry) {
  registry.Register<AimIK>("AimIK");
  registry.Register<LimbIK>("LimbIK");
}

}  // namespace engine
