// The easing curves that the camera's transitions and other eased blends share.
// The curve shapes themselves live with the engine's math; this names them the way the game does.
#pragma once

#include "engine/math/math.h"

namespace railshot {

/// Easing curves by name; never instantiated.
struct EasingFunctions {
  /// Cubic ease in and out; t is not clamped, callers pass it in [0, 1].
  static float InOutCubic(float t) { return engine::InOutCubic(t); }
};

}  // namespace railshot
