// Presses and holds on the shooting element, handed to the character as screen positions.
#include "player/joystick.h"

#include "engine/core/world.h"
#include "engine/scene/registry.h"
#include "player/player.h"

namespace railshot {

void Joystick::Declare(engine::TypeBuilder<Joystick>& t) { t.RS_RUNTIME(_active); }

void Joystick::OnPointerDown(const engine::PointerEvent& e) {
  if (Player* player = Player::Instance()) player->Shoot(e.position, true);
  _active = true;
}

void Joystick::OnPointerUp(const engine::PointerEvent&) { _active = false; }

void Joystick::Update(const engine::Frame&) {
  if (!_active) return;
  if (Player* player = Player::Instance()) player->Shoot(world().input().PointerPosition(), false);
}

}  // namespace railshot
