// A glass pane that shatters when a bullet, an explosion or the running character meets it: it swaps its
// whole child for its broken one and sounds. The shards of the broken child are GlassShard's own.
#pragma once

#include "engine/core/component.h"
#include "engine/math/math.h"
#include "engine/scene/declare.h"

namespace railshot {

/// A breakable pane: child 0 is the whole pane (active, with its collider), child 1 the broken one
/// (inactive, holding the shards).
class Glass : public engine::Component {
 public:
  static void Declare(engine::TypeBuilder<Glass>& t);
  /// Breaks the pane; every call swaps and sounds again. On a shard: takes a hit along `hitDirection`.
  virtual void Destroy(engine::Vec3 hitDirection);
  /// True once the pane has been broken at least once.
  bool Broken() const { return _broken; }

 private:
  bool _broken = false;
};

}  // namespace railshot
