// Level choice from the saved progress and the scene list (index 0 the loader, then the levels).
// The scene load itself happens in the world at the start of the next frame.
#include "game/level_loader.h"

#include "engine/core/world.h"
#include "engine/scene/registry.h"
#include "engine/scene/scene_list.h"
#include "engine/store/pref_store.h"
#include "game/key_save.h"

namespace railshot {

void LevelLoader::Declare(engine::TypeBuilder<LevelLoader>& t) { t.RS_OP(ResetSaveData); }

void LevelLoader::Start() { LoadLevel(world()); }

int LevelLoader::LevelIndex(int saved, int sceneCount) {
  const int levels = sceneCount - 1;
  if (levels < 1) return -1;
  // A hand-edited preference file may hold a negative number: wrap it into the list all the same.
  const int wrapped = ((saved % levels) + levels) % levels;
  return wrapped + 1;
}

void LevelLoader::LoadLevel(engine::World& world) {
  const int index = LevelIndex(KeySave::GetInt(KeySave::level), world.Scenes().Count());
  if (index < 0) {
    world.RequestQuit(
        1, "the scene list holds no level after the loader scene: add level scenes to scenes.json");
    return;
  }
  world.LoadScene(index);
}

void LevelLoader::LoadCurrentLevel(engine::World& world) { world.LoadScene(world.CurrentSceneName()); }

void LevelLoader::ResetSaveData() { engine::Prefs().DeleteAll(); }

}  // namespace railshot
