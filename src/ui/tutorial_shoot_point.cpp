// The press on the shoot point, in the order the tutorial relies on: the tutorial hears of it before the
// shot, so the last tap of the first level already fires as an ordinary shot.
#include "ui/tutorial_shoot_point.h"

#include "engine/core/game_object.h"
#include "engine/scene/registry.h"
#include "engine/ui/rect.h"
#include "player/player.h"
#include "ui/tutorial.h"

namespace railshot {

void TutorialShootPoint::Declare(engine::TypeBuilder<TutorialShootPoint>& t) {
  t.Check([](const TutorialShootPoint& p, engine::Validation& v) {
    if (!p.gameObject().GetComponent<engine::Rect>())
      v.Error(p, "", "needs a UI.Rect on its own object: its place on the screen is where it fires");
  });
}

engine::Vec2 TutorialShootPoint::ScreenPosition() const {
  const engine::ScreenBox box = engine::Rect::AreaOf(gameObject());
  const engine::Rect* rect = GetComponent<engine::Rect>();
  return box.min + box.Size() * (rect ? rect->pivot : engine::Vec2{0.5f, 0.5f});
}

void TutorialShootPoint::OnPointerDown(const engine::PointerEvent&) {
  if (Tutorial* tutorial = Tutorial::Instance()) tutorial->OnShootClick();
  if (Player* player = Player::Instance()) player->Shoot(ScreenPosition(), true);
  gameObject().SetActive(false);
}

}  // namespace railshot
