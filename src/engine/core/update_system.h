// A pass that advances many components of one kind at once, in place of their own every-frame hooks.
// What it advances belongs to the layer that owns it; the world only runs it at the start of the step.
#pragma once

#include "engine/core/time.h"

namespace engine {

/// A batched every-frame pass: the world runs it at the start of the every-frame step, before any
/// component's Update.
class UpdateSystem {
 public:
  virtual ~UpdateSystem() = default;
  /// Advances everything the system holds by one frame.
  virtual void Update(const Frame& f) = 0;
};

}  // namespace engine
