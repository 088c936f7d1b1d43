// The hand and foot flames and the trails of the character.
// For now it keeps whether they burn; drawing them comes with the effects.
#pragma once

#include "engine/core/component.h"
#include "engine/scene/declare.h"

namespace railshot {

/// Hand and foot flames and the trails.
class PlayerFlames : public engine::Component {
 public:
  static void Declare(engine::TypeBuilder<PlayerFlames>& t);
  /// Switches the trails on or off.
  void SetTrailsActive(bool active) { _trailsActive = active; }
  /// Puts every flame and trail out (at death).
  void DisableAll() {
    _trailsActive = false;
    _flamesActive = false;
  }

 private:
  bool _trailsActive = false;
  bool _flamesActive = true;
};

}  // namespace railshot
