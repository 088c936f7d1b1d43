// What `railshot check` checks a file as: its kind by its folder under the assets folder (the animation
// folder's three kinds told apart by their content), or as named by --kind; and the check of one file.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/load_error.h"

namespace engine {
class World;
}

namespace railshot {

/// The kinds of file the game reads.
enum class FileKind {
  kScene,
  kTemplate,
  kMaterial,
  kClip,
  kController,
  kOverride,
  kSceneList,
  kLayers,
  kInput
};

/// The kind that --kind names: scene, template, material, clip, controller, override, scenes, layers or
/// input; nothing for any other name.
std::optional<FileKind> FileKindNamed(std::string_view name);
/// Every name FileKindNamed knows, in that order.
std::vector<std::string> FileKindNames();
/// What `file` is by where it is: scenes/, templates/, materials/ and anim/ under `assetsDir` (a clip, a
/// controller or an override by what the file holds), a scenes.json or layers.json anywhere by its name;
/// any other file is a scene.
FileKind FileKindOf(const std::string& file, const std::string& assetsDir);
/// Checks `file` as `kind`, with `world`'s loader and assets folder for the files it names (a scene list
/// against its own folder); problems go to `errors`.
void CheckFileAs(engine::World& world, const std::string& file, FileKind kind,
                 std::vector<engine::LoadError>& errors);

}  // namespace railshot
