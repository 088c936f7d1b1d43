// The window: size of the screen in pixels and the pointer events it collects.
// The SDL side and the headless side implement this; the frame loop only polls it for the frame's input.
#pragma once

#include "engine/core/input.h"
#include "engine/math/math.h"

namespace engine {

/// One narrow interface to the platform window.
class Window {
 public:
  virtual ~Window() = default;
  /// Screen size in pixels.
  virtual Vec2 Size() const = 0;
  /// Moves the pointer events gathered since the last poll into `input` (the frame's input delivery).
  virtual void Poll(Input& input) = 0;
  /// True once the user asked to close the window.
  virtual bool CloseRequested() const = 0;
};

}  // namespace engine
