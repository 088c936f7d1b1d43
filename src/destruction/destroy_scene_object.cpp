// The delayed removal of a prop, asked for once before its first frame.
// When the object actually goes is the world's removal step.
#include "destruction/destroy_scene_object.h"

#include <algorithm>

#include "engine/core/world.h"
#include "engine/scene/registry.h"

namespace railshot {

void DestroySceneObject::Declare(engine::TypeBuilder<DestroySceneObject>& t) { t.RS_FIELD(afterTime); }

void DestroySceneObject::Start() { world().Destroy(&gameObject(), std::max(0.0f, afterTime)); }

}  // namespace railshot
