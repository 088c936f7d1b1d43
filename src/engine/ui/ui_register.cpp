// Registration of the user-interface component types under their scene names.
// Each type declares its own fields and operations.
#include "engine/ui/ui_register.h"

#include "engine/scene/registry.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/image.h"
#include "engine/ui/rect.h"
#include "engine/ui/text.h"

namespace engine {

void RegisterUiComponents(Registry& registry) {
  registry.Register<Canvas>("UI.Canvas");
  registry.Register<Rect>("UI.Rect");
  registry.Register<Image>("UI.Image");
  registry.Register<Text>("UI.Text");
  registry.Register<Button>("UI.Button");
  registry.Register<CanvasGroup>("UI.CanvasGroup");
  registry.Register<Dropdown>("UI.Dropdown");
}

}  // namespace engine
