// Reading an asset file the way the loader reads a scene: the file whole and parsed, each object's keys
// typed and checked, every problem with the file and JSON path. What the keys of a kind mean is the kind's.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/json.h"
#include "engine/core/load_error.h"
#include "engine/scene/field_traits.h"

namespace engine {

/// A value as a message quotes it: its JSON text, cut short when long.
std::string ShownJson(const Json& value);

/// Reads `value` as the scene format writes a T; problems are reported at `path` below `context`'s own.
template <class T>
bool ReadValue(FieldContext& context, const Json& value, std::string path, T& out) {
  IndexedFieldContext at(context, std::move(path));
  return FieldTraits<T>::Set(out, value, at);
}

/// The reading of one asset file, and where its problems go. As a field context its path is the file's
/// root, so a value read through it is reported at its whole JSON path. Asset files hold values: a
/// reference to a scene object or a template is a problem, and so is an asset name unless the kind reads
/// the assets it names (it then overrides ResolveAsset).
class AssetReader : public FieldContext {
 public:
  /// Problems go to `errors`; `holder` names files of this kind in messages ("an animation file").
  AssetReader(std::string file, std::vector<LoadError>& errors, std::string holder = "this file");

  const std::string& File() const { return file_; }
  /// True while nothing has been reported through this reader.
  bool Ok() const { return errors_.size() == start_; }
  /// The line of a JSON-lines file that later problems are on; 0 for none.
  void SetLine(int line) { line_ = line; }
  /// Reports a problem at `jsonPath` of the file, on the current line (at `column` unless it is 0).
  void Error(std::string jsonPath, std::string message, int column = 0);
  /// Adds problems found in other files (those this one names).
  void Add(const std::vector<LoadError>& found);

  /// Reads the file (a regular file of at most kAssetFileCap bytes) and parses it; false after reporting
  /// why not. When `absent` is given, a file that is not there is no problem: false with `*absent` set.
  bool Parse(Json& out, bool* absent = nullptr);
  /// Parses `text` as the current line of a JSON-lines file; a syntax problem is reported at its column.
  bool ParseLine(const std::string& text, Json& out);

  // FieldContext: the current path is the file's root.
  void Fail(std::string message, std::string_view pathSuffix) override;
  void DeferRef(std::string path, std::string_view pathSuffix,
                std::function<std::string(GameObject&)> bind) override;
  const ObjectTemplate* ResolveTemplate(const std::string& name, std::string_view pathSuffix) override;
  int LayerIndex(std::string_view) const override { return -1; }
  std::shared_ptr<const void> ResolveAsset(const std::string& name, const AssetKind& kind,
                                           std::string_view pathSuffix) override;

 private:
  std::string file_;
  std::vector<LoadError>& errors_;
  std::size_t start_;
  std::string holder_;
  int line_ = 0;
};

/// One JSON object of a file, read key by key through a field context: a value of the wrong type is
/// reported at its JSON path, a required key that is missing at the object's, and when the reading ends
/// every key that was never asked for as unknown. Ask for every key before returning early, so that only
/// keys nobody reads are called unknown. Objects whose keys are names (material properties, the states of
/// a controller) take them all through Members().
class JsonObjectReader {
 public:
  /// Reads `value`, found at `path` below `context`'s own path. A value that is no object is reported as
  /// "expected NOUN SHAPE, got ..." and the reader then finds no keys; a missing key as "NOUN needs KEY".
  JsonObjectReader(FieldContext& context, const Json& value, std::string path, std::string noun,
                   std::string_view shape = {});
  /// Reports the unknown keys, unless Finish already has.
  ~JsonObjectReader();
  JsonObjectReader(const JsonObjectReader&) = delete;
  JsonObjectReader& operator=(const JsonObjectReader&) = delete;

  bool IsObject() const { return object_ != nullptr; }
  /// This object's path below the context's.
  const std::string& Path() const { return path_; }
  /// The path of `key` of this object.
  std::string PathOf(std::string_view key) const;
  /// The context the values are read through.
  FieldContext& Context() const { return context_; }

  /// Whether `key` is given; asking this does not make it known.
  bool Has(std::string_view key) const;
  /// The value of `key`, now a known key; null when it is not given.
  const Json* Get(std::string_view key);
  /// The same, with a missing key reported.
  const Json* Require(std::string_view key);
  /// Reads `key` as the scene format writes a T; a key not given leaves `out` alone. False after a problem.
  template <class T>
  bool Read(std::string_view key, T& out);
  /// The same, with a missing key reported.
  template <class T>
  bool Require(std::string_view key, T& out);
  /// The list under `key`; null when it is not given (a problem when `required`) or is no list (reported).
  const Json* List(std::string_view key, bool required = false);
  /// Every member, each now a known key.
  const Json::object_t& Members();

  /// Reports a problem at this object's path followed by `suffix` ("" for the object itself).
  void Error(std::string_view suffix, std::string message);
  /// Reports every key not asked for as unknown; only the first call does.
  void Finish();

 private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::size_t IndexOf(std::string_view key) const;

  FieldContext& context_;
  const Json::object_t* object_ = nullptr;
  std::string path_;
  std::string noun_;
  std::vector<bool> known_;  // by member index
  bool finished_ = false;
};

template <class T>
bool JsonObjectReader::Read(std::string_view key, T& out) {
  const Json* value = Get(key);
  return !value || ReadValue(context_, *value, PathOf(key), out);
}

template <class T>
bool JsonObjectReader::Require(std::string_view key, T& out) {
  const Json* value = Require(key);
  return value && ReadValue(context_, *value, PathOf(key), out);
}

/// Builds the asset of `kind` that `doc`, read from `file`, describes. Null after reporting why into
/// `errors`, except for a file that is a sound asset of another kind: nothing is reported for it then, and
/// `otherKind` (when given) says which kind it is, for the file that named it to be told.
std::shared_ptr<const void> LoadAsset(const Json& doc, const std::string& file, const AssetKind& kind,
                                      std::vector<LoadError>& errors, const AssetKind** otherKind);
/// Reads `file` and builds the asset of `kind` from it, as LoadAsset.
std::shared_ptr<const void> LoadAssetFile(const std::string& file, const AssetKind& kind,
                                          std::vector<LoadError>& errors, const AssetKind** otherKind);

}  // namespace engine
