// The scene loader: builds scene files and templates into objects, checks every field and reference,
// and starts nothing unless the whole file is sound. The world decides when a loaded tree goes live.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/load_error.h"
#include "engine/math/math.h"

namespace engine {

struct AssetKind;
class GameObject;
class LayerTable;
class ObjectTemplate;
class TemplateLibrary;
class Transform;
class World;

/// Reads scene and template files for one world.
class SceneLoader {
 public:
  SceneLoader(World& world, const LayerTable& layers, TemplateLibrary& templates)
      : world_(world), layers_(layers), templates_(templates) {}

  /// Builds a scene file; when it is free of faults its objects join the world (their creation hooks run),
  /// otherwise every problem is appended to `errors` and nothing is created.
  bool LoadScene(const std::string& file, std::vector<LoadError>& errors);
  /// Builds a scene or template file as a scene and throws the result away: only the problems are kept.
  bool Check(const std::string& file, std::vector<LoadError>& errors);
  /// Reads and builds a template file (of one root object) and throws the result away.
  bool CheckTemplateFile(const std::string& file, std::vector<LoadError>& errors);
  /// Builds a template into the live scene at a world placement; the copy's creation hooks run at once.
  GameObject* Instantiate(const ObjectTemplate& tpl, Vec3 position, Quat rotation, Transform* parent);
  /// Builds a template once to find its faults (cached on the template).
  bool CheckTemplate(ObjectTemplate& tpl, std::vector<LoadError>& errors);

  /// The shared asset `name` (a file assets/NAME.json) of one kind, read once; null with reasons in `errors`.
  std::shared_ptr<const void> Asset(const std::string& name, const AssetKind& kind,
                                    std::vector<LoadError>& errors);
  /// As Asset, except for a file that is a sound asset of another kind: then nothing is appended to `errors`
  /// and `otherKind` says which kind it is, for the caller to report where the name was written.
  std::shared_ptr<const void> FindAsset(const std::string& name, const AssetKind& kind,
                                        std::vector<LoadError>& errors, const AssetKind** otherKind);

  World& world() const { return world_; }
  const LayerTable& layers() const { return layers_; }
  TemplateLibrary& templates() const { return templates_; }

 private:
  World& world_;
  const LayerTable& layers_;
  TemplateLibrary& templates_;
  std::map<std::string, std::shared_ptr<const void>> assets_;
  // Why an asset cannot be used: its file's problems, or the other kind of asset the file is.
  struct AssetFailure {
    std::vector<LoadError> errors;
    const AssetKind* other = nullptr;
  };
  std::map<std::string, AssetFailure> assetFailures_;
};

}  // namespace engine
