// A glass pane that shatters when a bullet, an explosion or the running character meets it.
// For now it only knows that it was broken; the broken pane and its shards come with the glass itself.
#pragma once

#include "engine/core/component.h"
#include "engine/math/math.h"
#include "engine/scene/declare.h"

namespace railshot {

/// A breakable pane.
class Glass : public engine::Component {
 public:
  static void Declare(engine::TypeBuilder<Glass>& t);
  /// Shatters the pane, the shards flying along `direction`.
  virtual void Destroy(engine::Vec3 direction);
  bool Broken() const { return _destroyed; }

 private:
  bool _destroyed = false;
};

}  // namespace railshot
