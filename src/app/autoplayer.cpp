// Choosing the autoplayer's target and timing its taps; the taps themselves go through the pointer queue.
// What a tap does (the user interface, the joystick, the character's shot) is the game's.
#include "app/autoplayer.h"

#include <algorithm>
#include <limits>

#include "encounters/action.h"
#include "encounters/action_controller.h"
#include "encounters/enemy.h"
#include "engine/core/input.h"
#include "engine/core/routine.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/scene/field_traits.h"
#include "player/player.h"
#include "ui/tutorial.h"
#include "ui/tutorial_shoot_point.h"

namespace railshot {

namespace {

struct Target {
  const Enemy* enemy = nullptr;
  engine::Vec2 point{0, 0};
};

// The living enemy of the running encounter nearest to the character whose chest is in front of the camera
// and on screen, with that chest's screen point.
Target Choose(engine::World& world, const Player& player) {
  Target best;
  Actions::ActionController* controller = Actions::ActionController::Instance();
  Actions::Action* action = controller ? controller->CurrentAction() : nullptr;
  engine::Camera* camera = engine::Camera::Main(world);
  if (!action || !camera) return best;
  const engine::Vec2 screen = camera->ScreenSize();
  const engine::Vec3 from = player.Position();
  float nearest = std::numeric_limits<float>::max();
  for (const engine::Ref<Enemy>& ref : action->AliveEnemies()) {
    const Enemy* enemy = ref.Get();
    if (!enemy || enemy->Dead()) continue;
    const engine::Vec3 chest = enemy->ChestPosition();
    const engine::Vec3 p = camera->WorldToScreenPoint(chest);
    if (p.z <= 0 || p.x < 0 || p.y < 0 || p.x > screen.x || p.y > screen.y) continue;
    const float d = engine::Distance(from, chest);
    if (d < nearest) {
      nearest = d;
      best = {enemy, {p.x, p.y}};
    }
  }
  return best;
}

}  // namespace

Autoplayer::Autoplayer(const AutoplayOptions& options)
    : options_(options), random_(options.seed ^ kStreamSalt) {}

void Autoplayer::Poll(engine::World& world, engine::Input& input) {
  if (pressed_) {
    input.Queue({engine::PointerPhase::Up, pressedAt_, 0});
    pressed_ = false;
  }
  const Player* player = Player::Instance();
  if (!player || !player->IsReadyToShoot()) return;
  const double now = world.time().RealTime();
  if (tapped_ && now - lastTap_ + engine::Scheduler::kWaitTolerance < options_.reaction) return;
  // In the tutorial the shoot point is what a player taps while it shows, right where it stands.
  const Tutorial* tutorial = Tutorial::Instance();
  if (const TutorialShootPoint* shootPoint = tutorial ? tutorial->ShownShootPoint() : nullptr) {
    Press(world, input, shootPoint->ScreenPosition(), [&](auto& j) {
      j["enemy"] = nullptr;
      j["shootPoint"] = engine::TracePath(shootPoint->transform());
    });
    return;
  }
  const Target target = Choose(world, *player);
  if (!target.enemy) return;

  engine::Vec2 point = target.point;
  if (options_.spread > 0) point += random_.InsideUnitCircle() * static_cast<float>(options_.spread);
  // Kept on the screen, which never takes it farther from the chest's point (which is on it).
  const engine::Vec2 screen = world.window().Size();
  point = {std::clamp(point.x, 0.0f, screen.x), std::clamp(point.y, 0.0f, screen.y)};
  Press(world, input, point, [&](auto& j) { j["enemy"] = engine::TracePath(target.enemy->transform()); });
}

void Autoplayer::Press(engine::World& world, engine::Input& input, engine::Vec2 point,
                       const std::function<void(engine::TraceFields&)>& what) {
  input.Queue({engine::PointerPhase::Down, point, 0});
  pressed_ = true;
  pressedAt_ = point;
  tapped_ = true;
  lastTap_ = world.time().RealTime();
  ++taps_;
  world.trace().Event("autoplay.tap", [&](auto& j) {
    j["point"] = point;
    what(j);
  });
}

}  // namespace railshot
