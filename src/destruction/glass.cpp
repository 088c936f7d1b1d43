// Breaking a pane: recorded once (a trace event); the pane's swap to its broken version comes later.
#include "destruction/glass.h"

#include "engine/core/world.h"
#include "engine/scene/registry.h"

namespace railshot {

void Glass::Declare(engine::TypeBuilder<Glass>& t) { t.RS_RUNTIME(_destroyed); }

void Glass::Destroy(engine::Vec3 direction) {
  if (_destroyed) return;
  _destroyed = true;
  world().trace().Event("glass.break", [&](engine::Json& j) {
    j["glass"] = transform().Path();
    j["direction"] = engine::Vec3Json(direction);
  });
}

}  // namespace railshot
