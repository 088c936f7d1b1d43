// Screen switching, the level texts and the fades of the cover.
// The game flow decides when; the panels animate themselves.
#include "ui/ui_controller.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "engine/core/world.h"
#include "engine/scene/registry.h"
#include "engine/tween/tween.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/text.h"
#include "game/game.h"
#include "game/level_loader.h"
#include "ui/animated_ui_panel.h"
#include "ui/ui_health.h"

namespace railshot {

namespace {
constexpr float kFadeSeconds = 0.5f;
}

void UIController::Declare(engine::TypeBuilder<UIController>& t) {
  // Every screen is scene data the controller cannot run without.
  constexpr const char* kScreens = "the screens need it";
  t.RS_FIELD(_menuPanel)
      .Required(kScreens)
      .RS_FIELD(_levelText)
      .Required(kScreens)
      .RS_FIELD(_gamePanel)
      .Required(kScreens)
      .RS_FIELD(_hpWidget)
      .Required(kScreens)
      .RS_FIELD(_winPanel)
      .Required(kScreens)
      .RS_FIELD(_winLevelText)
      .Required(kScreens)
      .RS_FIELD(_losePanel)
      .Required(kScreens)
      .RS_FIELD(_fading)
      .Required(kScreens)
      .RS_OP(OnStart_BtnClick)
      .RS_OP(UpdateHp)
      .RS_OP(OnWin_BtnClick)
      .RS_OP(OnLose_BtnClick)
      .RS_OP(ShowWinPanel)
      .RS_OP(ShowLosePanel)
      .RS_OP(Fading)
      .RS_OP(FadeIn)
      .RS_OP(FadeOut)
      .NeedsInScene<Game>("its start button starts the game");
}

void UIController::Awake() {
  instance_ = this;
  _levelText->SetText("LEVEL " + std::to_string(Game::LevelNumber()));
}

void UIController::OnStart_BtnClick() {
  _menuPanel->Close();
  _gamePanel->SetActive(true);
  Game::Instance()->OnStartClick();
}

void UIController::UpdateHp(float value) { _hpWidget->UpdateHp(value); }

void UIController::OnWin_BtnClick() { LevelLoader::LoadLevel(world()); }

void UIController::OnLose_BtnClick() { LevelLoader::LoadCurrentLevel(world()); }

void UIController::ShowWinPanel() {
  _gamePanel->SetActive(false);
  _winPanel->Open();
  // Made on the stack and copied into the label's room: the win's frame allocates nothing for it.
  static constexpr std::string_view kComplete = "COMPLETE\nLEVEL ";
  char text[48];
  std::copy(kComplete.begin(), kComplete.end(), text);
  char* const end = std::to_chars(text + kComplete.size(), text + sizeof(text), Game::LevelNumber()).ptr;
  _winLevelText->AssignText(std::string_view(text, static_cast<std::size_t>(end - text)));
}

void UIController::ShowLosePanel() {
  _gamePanel->SetActive(false);
  _losePanel->Open(1);
}

void UIController::Fading(bool active) {
  _fading->SetBlocksRaycasts(active);
  FadeTo(active ? 1.0f : 0.0f);
}

void UIController::FadeIn() {
  _fading->SetAlpha(1);
  _fading->SetBlocksRaycasts(false);
  FadeTo(0);
}

void UIController::FadeOut() {
  _fading->SetAlpha(0);
  _fading->SetBlocksRaycasts(true);
  FadeTo(1);
}

void UIController::FadeTo(float alpha) {
  // One fade at a time: a new one takes over from wherever the cover is now.
  StopRoutine(fade_);
  engine::Ref<engine::CanvasGroup> cover = _fading;
  fade_ = StartRoutine(engine::TweenFloat(
      world().time(),
      [cover](float a) {
        if (cover) cover->SetAlpha(a);
      },
      cover->alpha, alpha, kFadeSeconds, engine::TimeBase::Real));
}

}  // namespace railshot
