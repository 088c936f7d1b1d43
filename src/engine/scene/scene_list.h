// The scene list (assets/scenes.json) and the layer names (assets/layers.json).
// Loading a scene's objects is the loader's job; this only says which files exist and in what order.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/load_error.h"

namespace engine {

/// The ordered list of scene names: index 0 the loader, then the levels.
class SceneList {
 public:
  /// Reads `assetsDir`/scenes.json; problems are appended to `errors` (a missing file is one).
  bool Load(const std::string& assetsDir, std::vector<LoadError>& errors);
  /// Reads a scene list of any name; the scenes it lists are looked for beside it, under scenes/.
  bool LoadFile(const std::string& file, std::vector<LoadError>& errors);
  /// Reports every listed scene without a file under scenes/ (a check for level designers: a run finds it
  /// only when it reaches that scene).
  bool CheckFiles(std::vector<LoadError>& errors) const;
  int Count() const { return static_cast<int>(names_.size()); }
  const std::string& Name(int index) const { return names_[static_cast<std::size_t>(index)]; }
  /// Index of a scene name, or -1.
  int IndexOf(std::string_view name) const;
  /// The file of the scene at `index`.
  std::string File(int index) const;
  /// The file of a scene name (whether or not it is listed).
  std::string FileOf(std::string_view name) const;

 private:
  bool Read(const std::string& file, const std::string& dir, std::vector<LoadError>& errors);

  std::string dir_;
  std::string file_;
  std::vector<std::string> names_;
};

/// Layer names by index (0..31).
class LayerTable {
 public:
  /// Reads `assetsDir`/layers.json if present; without it only "Default" (0) is named.
  bool Load(const std::string& assetsDir, std::vector<LoadError>& errors);
  /// Reads a layer table of any name; a missing file is a problem here.
  bool LoadFile(const std::string& file, std::vector<LoadError>& errors);
  /// The index of a layer name, or -1.
  int IndexOf(std::string_view name) const;
  const std::vector<std::string>& Names() const { return names_; }

 private:
  bool Read(const std::string& file, bool optional, std::vector<LoadError>& errors);

  std::vector<std::string> names_{"Default"};
};

/// True for names made of letters, digits, '_', '-' and inner '/' without "." or ".." parts: a name
/// from a file can then never point outside its folder.
bool IsSafeAssetName(std::string_view name);

}  // namespace engine
