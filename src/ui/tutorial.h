// The tutorial of the first two levels: time stops at encounters and a tap target shows where to tap.
// Only its on/off state exists so far; the tutorial itself comes later, and until then it never runs.
#pragma once

#include "engine/core/component.h"

namespace railshot {

/// The tutorial; for now only the flag that encounters and shots read.
class Tutorial : public engine::Component {
 public:
  /// True while the tutorial runs (never, until the tutorial is built).
  static bool Active() { return false; }
};

}  // namespace railshot
