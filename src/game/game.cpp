// The three moments of a run turned into events, screens, reports and saved progress, in that order.
// The screens are the user interface's; the reports go through the analytics helpers.
#include "game/game.h"

#include <limits>

#include "engine/core/world.h"
#include "engine/scene/registry.h"
#include "game/analytics.h"
#include "game/key_save.h"
#include "ui/ui_controller.h"

namespace railshot {

void Game::Declare(engine::TypeBuilder<Game>& t) {
  t.RS_OP(OnStartClick)
      .RS_OP(OnFinishPlayer)
      .RS_OP(LoseGame)
      .NeedsInScene<UIController>("winning and losing open the win and lose screens");
}

void Game::Awake() { instance_ = this; }

int Game::LevelNumber() {
  const int saved = KeySave::GetInt(KeySave::level);
  return saved == std::numeric_limits<int>::max() ? saved : saved + 1;
}

void Game::OnStartClick() {
  world().trace().Event("game.start", [](auto& j) { j["level"] = LevelNumber(); });
  OnStartGameAction.Raise();
  Analytics::LevelStart(LevelNumber());
}

void Game::OnFinishPlayer() { WinGame(); }

void Game::WinGame() {
  world().trace().Event("game.win", [](auto& j) { j["level"] = LevelNumber(); });
  OnWinGameAction.Raise();
  UIController::Instance()->ShowWinPanel();
  Analytics::LevelFinish(LevelNumber(), Analytics::LevelResult::win, 0, 0);
  KeySave::AddInt(KeySave::level, 1);
}

void Game::LoseGame() {
  world().trace().Event("game.lose", [](auto& j) { j["level"] = LevelNumber(); });
  UIController::Instance()->ShowLosePanel();
  Analytics::LevelFinish(LevelNumber(), Analytics::LevelResult::lose, 0, 0);
}

}  // namespace railshot
