// placeholder until the animator lands
#include "engine/anim/anim_register.h"
namespace engine {
void RegisterAnimComponents(Registry&) {}
}  // namespace engine
