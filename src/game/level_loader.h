// Choosing and loading level scenes: the saved number of wins picks the level, cycling through the list.
// The loader scene runs it before its first frame; the win and lose screens call it too.
#pragma once

#include "engine/core/component.h"
#include "engine/scene/declare.h"

namespace engine {
class World;
}  // namespace engine

namespace railshot {

/// The loader scene's component; its static operations load levels.
class LevelLoader : public engine::Component {
 public:
  static void Declare(engine::TypeBuilder<LevelLoader>& t);

  /// Before the first frame: loads the level for the saved number.
  void Start() override;

  /// Loads scene (saved level mod levels) + 1, at the start of the next frame. With no level in the scene
  /// list it reports the fault and stops the run instead.
  static void LoadLevel(engine::World& world);
  /// Loads the active scene again, by its name.
  static void LoadCurrentLevel(engine::World& world);
  /// Deletes everything in the integer preference store.
  void ResetSaveData();
  /// The scene index LoadLevel picks for a saved number and a scene count.
  static int LevelIndex(int saved, int sceneCount);
};

}  // namespace railshot
