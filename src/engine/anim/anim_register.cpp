// Registration of the animation component types.
// The clip, controller and override asset kinds need none: the fields that name them bring them along.
#include "engine/anim/anim_register.h"

#include "engine/anim/animator.h"
#include "engine/scene/registry.h"

namespace engine {

void RegisterAnimComponents(Registry& registry) { registry.Register<Animator>("Animator"); }

}  // namespace engine
