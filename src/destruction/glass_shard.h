// One loose shard of a broken pane: a hit pushes it away, the hit that uses up its points removes it, and
// the end of the next encounter removes it 2 s later. The pane's swap is Glass's; the body is the physics'.
#pragma once

#include "destruction/glass.h"
#include "engine/core/subscriptions.h"

namespace railshot {
namespace Actions {
class Action;
}

/// A shard; a Glass so that bullets, explosions and the character find it as they find a pane.
class GlassShard : public Glass {
 public:
  static void Declare(engine::TypeBuilder<GlassShard>& t);
  /// Takes a hit: one point off; at 0 or below it goes at the end of the frame, else it is pushed along
  /// `hitDirection` × 500.
  void Destroy(engine::Vec3 hitDirection) override;
  /// Starts waiting for the end of an encounter.
  void OnEnable() override;
  /// Stops waiting for it.
  void OnDisable() override;
  /// Hit points left.
  int Hp() const { return _hp; }
  /// True once its removal 2 s after an encounter end is decided.
  bool Expiring() const { return _expiring; }

 private:
  static constexpr float kHitForce = 500;
  static constexpr double kEndActionDelay = 2;

  void ActionController_OnEndAction(Actions::Action* action);
  void Destroy(double delay, const char* reason);

  int _hp = 2;
  bool _expiring = false;  // going 2 s after an encounter end; still knocked about until then
  // Held only while enabled: Component::Subscribe would keep the handler until the shard is removed.
  engine::Subscriptions onEndAction_;
};

}  // namespace railshot
