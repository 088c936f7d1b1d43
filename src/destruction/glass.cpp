// Breaking a pane: whole child off, broken child on (its shards wake and wait for the next encounter end),
// the glass sound at the pane. The layout of the two children is checked when the scene loads.
#include "destruction/glass.h"

#include <string>
#include <typeinfo>

#include "destruction/glass_shard.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/scene/registry.h"
#include "sound/sound_manager.h"

namespace railshot {
namespace {

// The pane's two children, found only by their order: a wrong layout would swap the wrong objects (or
// none) at the first shot, so it is a load error instead.
void CheckPane(const Glass& g, engine::Validation& v) {
  if (typeid(g) != typeid(Glass)) return;  // a shard is not a pane
  const engine::Transform& t = g.transform();
  if (t.ChildCount() != 2) {
    v.Error(g, "",
            "has " + std::to_string(t.ChildCount()) +
                " children: a pane has exactly two, the whole pane (first) and the broken pane (second)");
    return;
  }
  const engine::GameObject& whole = t.Child(0)->gameObject();
  const engine::GameObject& broken = t.Child(1)->gameObject();
  if (!whole.ActiveSelf()) v.Error(g, "", "its first child (the whole pane) must start active");
  if (!whole.GetComponentInChildrenOnceActive<engine::Collider>())
    v.Error(g, "", "its first child (the whole pane) has no collider for shots to meet");
  if (broken.ActiveSelf()) v.Error(g, "", "its second child (the broken pane) must start inactive");
  if (!broken.GetComponentInChildren<GlassShard>(true))
    v.Error(g, "", "its second child (the broken pane) holds no GlassShard");
  if (whole.GetComponentInChildren<GlassShard>(true))
    v.Error(g, "",
            "its first child (the whole pane) holds a GlassShard: the shards belong to the broken pane");
}

}  // namespace

void Glass::Declare(engine::TypeBuilder<Glass>& t) { t.RS_RUNTIME(_broken).Check(CheckPane); }

void Glass::Destroy(engine::Vec3 hitDirection) {
  const bool repeat = _broken;
  _broken = true;
  world().trace().Event("glass.break", [&](auto& j) {
    j["glass"] = engine::TracePath(transform());
    j["direction"] = hitDirection;
    j["repeat"] = repeat;
  });
  // The loader guarantees both children; a pane changed at run time may lack them.
  if (transform().ChildCount() >= 2) {
    transform().Child(0)->gameObject().SetActive(false);
    transform().Child(1)->gameObject().SetActive(true);
  }
  if (SoundManager* s = SoundManager::Instance()) s->PlayGlassBreak(transform().Position());
}

}  // namespace railshot
