// The scene loader: builds scene files and templates into objects, checks every field and reference,
// and starts nothing unless the whole file is sound. The world decides when a loaded tree goes live.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/load_error.h"
#include "engine/math/math.h"
#include "engine/scene/scene_checks.h"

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
  /// Builds a scene or template file and throws the result away: only the problems are kept. A file under the
  /// templates folder is checked as a template: everything but the scene-wide needs, which the scenes that
  /// place it answer for.
  bool Check(const std::string& file, std::vector<LoadError>& errors);
  /// True when `file` lies under the templates folder.
  bool IsTemplateFile(const std::string& file) const;
  /// Reads and builds a template file (of one root object) and throws the result away.
  bool CheckTemplateFile(const std::string& file, std::vector<LoadError>& errors);
  /// Builds a template into the live scene at a world placement; the copy's creation hooks run at once.
  GameObject* Instantiate(const ObjectTemplate& tpl, Vec3 position, Quat rotation, Transform* parent);
  /// Builds a template once to find its faults (cached on the template).
  bool CheckTemplate(ObjectTemplate& tpl, std::vector<LoadError>& errors);

  /// Lets scenes load although no component of these types (by registered name) meets their components'
  /// scene-wide needs: only for tests that build a partial world on purpose and never run the hooks that
  /// reach them. An empty list ends the waiver.
  void WaiveSceneNeeds(std::set<std::string> typeNames) { waivers_ = {std::move(typeNames), {}}; }
  /// The waived types that some load or check since the waiver actually relied on.
  const std::set<std::string>& WaiversUsed() const { return waivers_.used; }
  /// The waivers in force, which every scene build consults and marks.
  SceneNeedWaivers& NeedWaivers() { return waivers_; }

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
  SceneNeedWaivers waivers_;
};

}  // namespace engine
