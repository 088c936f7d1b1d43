// placeholder until the user interface lands
#include "engine/ui/ui_register.h"
namespace engine {
void RegisterUiComponents(Registry&) {}
}  // namespace engine
