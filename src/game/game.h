// The level's outcome: the start press, the arrival at the end of the path and the character's death.
// It raises the game-wide events, asks the screens to show the result, reports it and saves the progress.
#pragma once

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/scene/declare.h"

namespace railshot {

/// The singleton of every level scene; no state of its own.
class Game : public engine::Component {
 public:
  static void Declare(engine::TypeBuilder<Game>& t);

  /// The level's game component (the one created last), or null.
  static Game* Instance() { return instance_.Get(); }
  /// Raised when the player starts the level.
  static inline engine::Event<> OnStartGameAction;
  /// Raised when the character has reached the end of its path.
  static inline engine::Event<> OnWinGameAction;

  /// When created: becomes the instance.
  void Awake() override;
  /// The start button: raises OnStartGameAction, then reports "level_start".
  void OnStartClick();
  /// The character reached the end of the path: the level is won.
  void OnFinishPlayer();
  /// The character died: shows the lose screen and reports the loss; the saved level stays.
  void LoseGame();

  /// The number of the level being played, as the screens and reports show it: the saved "level" + 1,
  /// held at the largest int once the saved number reaches it.
  static int LevelNumber();

 private:
  void WinGame();

  static inline engine::Ref<Game> instance_;
};

}  // namespace railshot
