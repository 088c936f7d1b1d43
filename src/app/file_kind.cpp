// Telling the kind of a file from its place and content, and checking it through that kind's own reader.
// Each kind's reading is its own class's; the command line decides which files are checked.
#include "app/file_kind.h"

#include <filesystem>
#include <iterator>
#include <memory>

#include "app/input_script.h"
#include "engine/anim/animation_clip.h"
#include "engine/anim/animator_controller.h"
#include "engine/core/world.h"
#include "engine/render/material.h"
#include "engine/scene/asset_reader.h"
#include "engine/scene/loader.h"
#include "engine/scene/scene_list.h"

namespace railshot {

namespace {

struct KindName {
  const char* name;
  FileKind kind;
};

constexpr KindName kKindNames[] = {
    {"scene", FileKind::kScene},           {"template", FileKind::kTemplate},
    {"material", FileKind::kMaterial},     {"clip", FileKind::kClip},
    {"controller", FileKind::kController}, {"override", FileKind::kOverride},
    {"scenes", FileKind::kSceneList},      {"layers", FileKind::kLayers},
    {"input", FileKind::kInput},
};

const char* NameOf(FileKind kind) {
  for (const KindName& k : kKindNames) {
    if (k.kind == kind) return k.name;
  }
  return "?";
}

// The asset kind of the kinds that are shared assets, or null.
const engine::AssetKind* AssetKindOf(FileKind kind) {
  switch (kind) {
    case FileKind::kMaterial:
      return &engine::Material::Kind();
    case FileKind::kClip:
      return &engine::AnimationClip::Kind();
    case FileKind::kController:
      return &engine::AnimatorController::Kind();
    case FileKind::kOverride:
      return &engine::AnimatorOverride::Kind();
    default:
      return nullptr;
  }
}

// The file kind of an asset kind, for telling a designer how to check a file of another kind.
std::optional<FileKind> FileKindOfAsset(const engine::AssetKind& kind) {
  for (FileKind k : {FileKind::kMaterial, FileKind::kClip, FileKind::kController, FileKind::kOverride}) {
    if (AssetKindOf(k) == &kind) return k;
  }
  return std::nullopt;
}

// An animation file is the kind whose own keys it holds: a controller has states, an override names its
// controller, and anything else is a clip. A file that does not parse is read as a clip, which reports the
// syntax just the same.
FileKind AnimKindOf(const std::string& file) {
  std::vector<engine::LoadError> ignored;
  engine::Json doc;
  if (!engine::AssetReader(file, ignored).Parse(doc)) return FileKind::kClip;
  for (FileKind k : {FileKind::kController, FileKind::kOverride}) {
    if (AssetKindOf(k)->Owns(doc)) return k;
  }
  return FileKind::kClip;
}

std::filesystem::path Canonical(const std::string& path) {
  std::error_code ec;
  std::filesystem::path canonical = std::filesystem::weakly_canonical(path, ec);
  return ec ? std::filesystem::path(path).lexically_normal() : canonical;
}

}  // namespace

std::optional<FileKind> FileKindNamed(std::string_view name) {
  for (const KindName& k : kKindNames) {
    if (name == k.name) return k.kind;
  }
  return std::nullopt;
}

std::vector<std::string> FileKindNames() {
  std::vector<std::string> names;
  for (const KindName& k : kKindNames) names.emplace_back(k.name);
  return names;
}

FileKind FileKindOf(const std::string& file, const std::string& assetsDir) {
  // A list or layer table is known by its name wherever it is, and checked against its own folder.
  const std::string base = std::filesystem::path(file).filename().string();
  if (base == "scenes.json") return FileKind::kSceneList;
  if (base == "layers.json") return FileKind::kLayers;
  const std::filesystem::path relative = Canonical(file).lexically_relative(Canonical(assetsDir));
  if (relative.empty() || *relative.begin() == "..") return FileKind::kScene;
  const std::string folder = relative.begin()->string();
  if (std::next(relative.begin()) == relative.end()) return FileKind::kScene;  // in the folder itself
  if (folder == "templates") return FileKind::kTemplate;
  if (folder == "materials") return FileKind::kMaterial;
  if (folder == "anim") return AnimKindOf(file);
  return FileKind::kScene;
}

void CheckFileAs(engine::World& world, const std::string& file, FileKind kind,
                 std::vector<engine::LoadError>& errors) {
  switch (kind) {
    case FileKind::kScene:
      world.Loader().Check(file, errors);
      return;
    case FileKind::kTemplate:
      world.Loader().CheckTemplateFile(file, errors);
      return;
    case FileKind::kSceneList: {
      engine::SceneList list;
      // The names it could read are looked for even when others are bad.
      list.LoadFile(file, errors);
      list.CheckFiles(errors);
      return;
    }
    case FileKind::kLayers:
      engine::LayerTable().LoadFile(file, errors);
      return;
    case FileKind::kInput:
      InputScript().Load(file, errors);
      return;
    case FileKind::kMaterial:
    case FileKind::kClip:
    case FileKind::kController:
    case FileKind::kOverride:
      break;
  }
  const engine::AssetKind& expected = *AssetKindOf(kind);
  const engine::AssetKind* other = nullptr;
  engine::LoadAssetFile(file, expected, errors, &other);
  if (other) {
    // A sound file of another kind: its problems as this kind would say nothing useful.
    std::string message = "check " + engine::WrongAssetKindMessage(expected, *other, "the file");
    if (const std::optional<FileKind> otherKind = FileKindOfAsset(*other))
      message += std::string("; --kind ") + NameOf(*otherKind) + " checks it as one";
    errors.push_back({file, "", "", "", "", std::move(message)});
  }
}

}  // namespace railshot
