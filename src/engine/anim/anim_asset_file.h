// Reading one animation asset file (a clip, a controller, an override) through the asset reader, and the
// further files it names, relative to its own folder. What each kind's keys mean is that kind's.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/json.h"
#include "engine/core/load_error.h"
#include "engine/core/printable_text.h"
#include "engine/scene/asset_reader.h"
#include "engine/scene/field_traits.h"
#include "engine/scene/scene_list.h"

namespace engine {

/// The reading of one animation asset file; every problem goes into the caller's error list.
class AnimAssetFile final : public AssetReader {
 public:
  AnimAssetFile(std::string file, std::vector<LoadError>& errors)
      : AssetReader(std::move(file), errors, "an animation file") {}

  /// Reads the asset `name` (the file NAME.json beside this one) as `kind`; null after reporting why, both
  /// here at `jsonPath` and in the named file.
  std::shared_ptr<const void> LoadBeside(const std::string& name, const AssetKind& kind,
                                         const std::string& jsonPath) {
    if (!IsSafeAssetName(name)) {
      Error(jsonPath, "bad asset name " + QuoteText(name));
      return nullptr;
    }
    std::vector<LoadError> found;
    const AssetKind* other = nullptr;
    std::shared_ptr<const void> asset = LoadAssetFile(Folder() + "/" + name + ".json", kind, found, &other);
    if (other) {
      Error(jsonPath, WrongAssetKindMessage(kind, *other, name));
    } else if (!asset) {
      Error(jsonPath, std::string(kind.name) + " " + QuoteText(name) + " cannot be used");
      Add(found);
    }
    return asset;
  }

  /// The folder of this file, where the files it names are looked for.
  std::string Folder() const {
    const std::string folder = std::filesystem::path(File()).parent_path().string();
    return folder.empty() ? "." : folder;
  }

  // The files an animation file names are animation files beside it.
  std::shared_ptr<const void> ResolveAsset(const std::string& name, const AssetKind& kind,
                                           std::string_view pathSuffix) override {
    return LoadBeside(name, kind, std::string(pathSuffix));
  }
};

}  // namespace engine
