// The checks of a built file as a whole: where its objects end up in the world, and whether a scene holds the
// scene-wide objects its components declare they need. The loader builds the file and decides when these run.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/load_error.h"

namespace engine {

class Component;
class GameObject;

/// A component of a built file, and where its description is.
struct BuiltComponent {
  const Component* component = nullptr;
  std::string file;      ///< the file that describes it (a template's, for a component of an instance)
  std::string jsonPath;  ///< its description in that file
};

/// Reports each object of a built file whose world position or world scale leaves ±kMaxWorldCoordinate on an
/// axis (nested offsets and scales can carry an object there even when every local value is in range). Only
/// the topmost such object of a subtree is reported.
void CheckPlacements(const std::vector<std::unique_ptr<GameObject>>& objects, const std::string& file,
                     std::vector<LoadError>& errors);

/// Scene-wide needs that a test waives because it builds a partial world on purpose, by type name, and the
/// ones a check relied on (so that a test can tell a waiver that is no longer needed).
struct SceneNeedWaivers {
  std::set<std::string> names;
  std::set<std::string> used;
};

/// Reports, once per missing type, each scene-wide need of the components of scene `file` that no component
/// of the file on an active object meets, unless `waivers` names the type. The error names the first
/// component that needs it.
void CheckSceneNeeds(const std::string& file, const std::vector<BuiltComponent>& components,
                     SceneNeedWaivers& waivers, std::vector<LoadError>& errors);

}  // namespace engine
