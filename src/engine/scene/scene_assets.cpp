// Choosing the file a scene request names, and loading and instantiating through the loader.
#include "engine/scene/scene_assets.h"

#include <filesystem>

#include "engine/core/world.h"

namespace engine {

SceneAssets::SceneAssets(World& world, const std::string& assetsDir, std::vector<LoadError>& errors)
    : assetsDir_(assetsDir), templates_(assetsDir + "/templates"), loader_(world, layers_, templates_) {
  if (assetsDir_.empty()) return;
  scenes_.Load(assetsDir_, listErrors_);
  layers_.Load(assetsDir_, errors);
}

bool SceneAssets::Choose(int index, const std::string& nameOrFile, SceneChoice& out,
                         std::vector<LoadError>& errors) {
  if (index >= 0 || nameOrFile.empty()) {
    if (!listErrors_.empty()) {
      errors.insert(errors.end(), listErrors_.begin(), listErrors_.end());
      return false;
    }
    if (index < 0 || index >= scenes_.Count()) {
      errors.push_back({assetsDir_ + "/scenes.json", "", "", "", "",
                        "no scene at index " + std::to_string(index) + " (the list has " +
                            std::to_string(scenes_.Count()) + ")"});
      return false;
    }
    out = {scenes_.File(index), scenes_.Name(index), index};
    return true;
  }
  if (const int listed = scenes_.IndexOf(nameOrFile); listed >= 0) {
    out = {scenes_.File(listed), nameOrFile, listed};
    return true;
  }
  // A damaged list lists nothing: a name it should have had is no file either, and the list's own problems
  // say what is wrong (not "cannot read" a file of that name).
  std::error_code ec;
  if (!listErrors_.empty() && !std::filesystem::exists(nameOrFile, ec)) {
    errors.insert(errors.end(), listErrors_.begin(), listErrors_.end());
    return false;
  }
  // A scene kept out of the list (a test ground, a level in the making) is still played by its name: a
  // plain name that is no file here is looked for under scenes/ as the listed ones are.
  if (!assetsDir_.empty() && IsSafeAssetName(nameOrFile) && !std::filesystem::exists(nameOrFile, ec)) {
    const std::string file = scenes_.FileOf(nameOrFile);
    if (std::filesystem::is_regular_file(file, ec)) {
      out = {file, nameOrFile, -1};
      return true;
    }
  }
  out = {nameOrFile, nameOrFile, -1};
  return true;
}

bool SceneAssets::Load(const std::string& file, std::vector<LoadError>& errors) {
  return loader_.LoadScene(file, errors);
}

const ObjectTemplate* SceneAssets::FindTemplate(const std::string& name) {
  std::vector<LoadError> errors;
  ObjectTemplate* tpl = templates_.Get(name, errors);
  if (!tpl || !loader_.CheckTemplate(*tpl, errors)) return nullptr;
  return tpl;
}

GameObject* SceneAssets::Instantiate(const ObjectTemplate& tpl, Vec3 position, Quat rotation,
                                     Transform* parent) {
  return loader_.Instantiate(tpl, position, rotation, parent);
}

}  // namespace engine
