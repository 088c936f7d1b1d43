// Segment lighting and the hit effect of the health bar.
// The segments' look and the "hit" animation are scene data.
#include "ui/ui_health.h"

#include <cmath>

#include "engine/anim/animator.h"
#include "engine/core/game_object.h"
#include "engine/scene/registry.h"

namespace railshot {

void UIHealth::Declare(engine::TypeBuilder<UIHealth>& t) {
  t.RS_FIELD(_parts)
      .RS_FIELD(_hitEffect)
      .Required("a drop in health plays its \"hit\" animation")
      .RS_RUNTIME(_curValue)
      .RS_OP(UpdateHp);
}

void UIHealth::UpdateHp(float value) {
  const int n = static_cast<int>(std::ceil(value / 10.0f));
  for (std::size_t i = 0; i < _parts.size(); ++i) {
    if (_parts[i]) _parts[i]->SetActive(n >= static_cast<int>(i) + 1);
  }
  if (value < _curValue) _hitEffect->Play("hit");
  _curValue = value;
}

}  // namespace railshot
