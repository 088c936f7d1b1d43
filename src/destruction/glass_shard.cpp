// A shard's hits and its removal. Removal is decided once (the trace tells when and why) and left to the
// world: at the end of the frame for hits, 2 s of game time later for an encounter end.
#include "destruction/glass_shard.h"

#include "encounters/action_controller.h"
#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/registry.h"

namespace railshot {

void GlassShard::Declare(engine::TypeBuilder<GlassShard>& t) {
  t.RS_FIELD(_hp).RS_RUNTIME(_expiring).Check([](const GlassShard& s, engine::Validation& v) {
    const engine::GameObject& o = s.gameObject();
    if (!o.GetComponent<engine::Rigidbody>())
      v.Error(s, "", "needs a rigid body on its own object to be knocked away");
    if (!o.GetComponentInChildrenOnceActive<engine::Collider>())
      v.Error(s, "", "needs a collider on it or below it for shots to meet");
  });
}

void GlassShard::OnEnable() {
  onEndAction_.Add<&GlassShard::ActionController_OnEndAction>(Actions::ActionController::OnEndAction, this);
}

void GlassShard::OnDisable() { onEndAction_.Clear(); }

void GlassShard::Destroy(engine::Vec3 hitDirection) {
  if (_hp <= 0) return;  // already going at the end of this frame
  --_hp;
  world().trace().Event("glass.shard.hit", [&](auto& j) {
    j["shard"] = engine::TracePath(transform());
    j["hp"] = _hp;
  });
  if (_hp <= 0) {
    Destroy(0, "hits");
    return;
  }
  if (engine::Rigidbody* body = GetComponent<engine::Rigidbody>())
    body->AddForce(hitDirection * kHitForce, engine::ForceMode::Force);
}

void GlassShard::ActionController_OnEndAction(Actions::Action*) {
  if (_expiring) return;
  _expiring = true;
  onEndAction_.Clear();  // whichever encounter ended, the shard waits for one only
  Destroy(kEndActionDelay, "encounterEnd");
}

void GlassShard::Destroy(double delay, const char* reason) {
  world().trace().Event("glass.shard.remove", [&](auto& j) {
    j["shard"] = engine::TracePath(transform());
    j["reason"] = reason;
  });
  world().Destroy(&gameObject(), delay);
}

}  // namespace railshot
