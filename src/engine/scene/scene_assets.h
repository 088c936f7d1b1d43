// A world's scene files: the scene list, the layer names, the templates and the loader of one assets folder,
// answering the frame loop's scene requests. What a file holds is the loader's; when it loads, the world's.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/world_services.h"
#include "engine/scene/loader.h"
#include "engine/scene/scene_list.h"
#include "engine/scene/templates.h"

namespace engine {

class World;

/// The scene source of one assets folder.
class SceneAssets : public SceneSource {
 public:
  /// Reads the scene list and the layer names of `assetsDir` (none for an empty name); problems with the
  /// layer names go to `errors` at once, those with the scene list come with the first request by index.
  SceneAssets(World& world, const std::string& assetsDir, std::vector<LoadError>& errors);

  bool Choose(int index, const std::string& nameOrFile, SceneChoice& out,
              std::vector<LoadError>& errors) override;
  bool Load(const std::string& file, std::vector<LoadError>& errors) override;
  const ObjectTemplate* FindTemplate(const std::string& name) override;
  GameObject* Instantiate(const ObjectTemplate& tpl, Vec3 position, Quat rotation,
                          Transform* parent) override;

  SceneLoader& Loader() { return loader_; }
  const SceneList& Scenes() const { return scenes_; }

 private:
  std::string assetsDir_;
  SceneList scenes_;
  LayerTable layers_;
  TemplateLibrary templates_;
  SceneLoader loader_;
  std::vector<LoadError> listErrors_;  // the scene list's problems, reported with requests by index
};

}  // namespace engine
