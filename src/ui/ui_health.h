// The health bar: a row of segments worth 10 health points each, and a hit effect when health drops.
// Who loses health, and when, is the character's business.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/scene/declare.h"

namespace engine {
class Animator;
class GameObject;
}  // namespace engine

namespace railshot {

/// Shows a health value in segments.
class UIHealth : public engine::Component {
 public:
  static void Declare(engine::TypeBuilder<UIHealth>& t);

  /// Lights ceil(value ÷ 10) segments; plays "hit" when the value dropped since the last call.
  void UpdateHp(float value);

 private:
  std::vector<engine::Ref<engine::GameObject>> _parts;
  engine::Ref<engine::Animator> _hitEffect;
  float _curValue = 0;
};

}  // namespace railshot
