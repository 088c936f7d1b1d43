// Reading one animation asset file (a clip, a controller, an override): values through the scene field
// traits, problems with the file and JSON path, and further files named relative to this one's folder.
#pragma once

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/json.h"
#include "engine/core/load_error.h"
#include "engine/scene/field_traits.h"
#include "engine/scene/json_source.h"
#include "engine/scene/scene_list.h"

namespace engine {

/// The reading of one animation asset file; every problem goes into the caller's error list.
class AnimAssetFile final : public FieldContext {
 public:
  AnimAssetFile(std::string file, std::vector<LoadError>& errors)
      : file_(std::move(file)), errors_(errors), start_(errors.size()) {}

  const std::string& File() const { return file_; }
  /// True while nothing has been reported for this file (or the files it named).
  bool Ok() const { return errors_.size() == start_; }

  /// Reports a problem at `jsonPath` of this file.
  void Error(const std::string& jsonPath, std::string message) {
    errors_.push_back(LoadError{file_, jsonPath, "", "", "", std::move(message)});
  }

  /// Reads `j` as the scene format writes a field of type T; problems are reported at `jsonPath`.
  template <class T>
  bool Read(const Json& j, const std::string& jsonPath, T& out) {
    path_ = jsonPath;
    return FieldTraits<T>::Set(out, j, *this);
  }

  /// Reads `j[key]` into `out` when present (leaving the default otherwise); false after a problem.
  template <class T>
  bool ReadOptional(const Json& j, const std::string& jsonPath, const char* key, T& out) {
    if (!j.contains(key)) return true;
    return Read(j[key], jsonPath + Key(key), out);
  }

  /// True when `j` is a JSON object; reports it otherwise, and reports every key not in `known`.
  bool ExpectObject(const Json& j, const std::string& jsonPath, std::string_view what,
                    std::initializer_list<std::string_view> known) {
    if (!j.is_object()) {
      Error(jsonPath, "expected " + std::string(what) + ", got " + j.dump());
      return false;
    }
    for (auto it = j.begin(); it != j.end(); ++it) {
      bool listed = false;
      for (std::string_view k : known) listed = listed || it.key() == k;
      if (!listed) Error(jsonPath + Key(it.key()), "unknown key " + QuoteText(it.key()));
    }
    return true;
  }

  /// Reads the asset `name` (the file NAME.json beside this one) as `kind`; null after reporting why, both
  /// here at `jsonPath` and in the named file.
  std::shared_ptr<const void> LoadBeside(const std::string& name, const AssetKind& kind,
                                         const std::string& jsonPath) {
    if (!IsSafeAssetName(name)) {
      Error(jsonPath, "bad asset name " + QuoteText(name));
      return nullptr;
    }
    const std::string file = Folder() + "/" + name + ".json";
    std::vector<LoadError> found;
    std::shared_ptr<const void> asset;
    Json doc;
    const bool parsed = ParseJsonFile(file, doc, found);
    if (parsed) asset = kind.load(doc, file, found);
    if (!asset && parsed) {
      // A sound file of another kind is this file's mistake, not that file's.
      if (const AssetKind* other = RecogniseAssetKind(doc, file, kind)) {
        Error(jsonPath, WrongAssetKindMessage(kind, *other, name));
        return nullptr;
      }
    }
    if (!asset) {
      Error(jsonPath, std::string(kind.name) + " " + QuoteText(name) + " cannot be used");
      if (found.empty()) found.push_back({file, "", "", "", "", std::string("not a valid ") + kind.name});
      errors_.insert(errors_.end(), found.begin(), found.end());
    }
    return asset;
  }

  /// The folder of this file, where the files it names are looked for.
  std::string Folder() const {
    const std::string folder = std::filesystem::path(file_).parent_path().string();
    return folder.empty() ? "." : folder;
  }

  /// "/key" as a JSON path step, with '~' and '/' escaped.
  static std::string Key(std::string_view key) { return "/" + EscapeJsonPathKey(key); }

  // FieldContext: animation files hold values only; scene references have no place in them.
  void Fail(std::string message, std::string_view pathSuffix) override {
    Error(path_ + std::string(pathSuffix), std::move(message));
  }
  void DeferRef(std::string, std::string_view pathSuffix, std::function<std::string(GameObject&)>) override {
    Fail("an animation file cannot refer to scene objects", pathSuffix);
  }
  const ObjectTemplate* ResolveTemplate(const std::string&, std::string_view pathSuffix) override {
    Fail("an animation file cannot name object templates", pathSuffix);
    return nullptr;
  }
  int LayerIndex(std::string_view) const override { return -1; }
  std::shared_ptr<const void> ResolveAsset(const std::string& name, const AssetKind& kind,
                                           std::string_view pathSuffix) override {
    return LoadBeside(name, kind, path_ + std::string(pathSuffix));
  }

 private:
  std::string file_;
  std::vector<LoadError>& errors_;
  std::size_t start_;
  std::string path_;
};

}  // namespace engine
