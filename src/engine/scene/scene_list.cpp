// Reading the scene list and the layer names.
// Each scene's content is read later, when it is loaded.
#include "engine/scene/scene_list.h"

#include <sys/stat.h>

#include "engine/core/file_io.h"
#include "engine/scene/json_source.h"

namespace engine {

bool IsSafeAssetName(std::string_view name) {
  if (name.empty() || name.front() == '/' || name.back() == '/') return false;
  std::size_t start = 0;
  while (start <= name.size()) {
    const std::size_t slash = name.find('/', start);
    const std::string_view part =
        name.substr(start, slash == std::string_view::npos ? name.npos : slash - start);
    if (part.empty() || part == "." || part == "..") return false;
    for (char c : part) {
      const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '_' || c == '-' || c == '.';
      if (!ok) return false;
    }
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return true;
}

bool SceneList::Load(const std::string& assetsDir, std::vector<LoadError>& errors) {
  dir_ = assetsDir;
  names_.clear();
  const std::string file = assetsDir + "/scenes.json";
  Json doc;
  if (!ParseJsonFile(file, doc, errors)) return false;
  if (!doc.is_object() || !doc.contains("scenes") || !doc["scenes"].is_array() || doc.size() != 1) {
    errors.push_back({file, "", "", "", "", "expected { \"scenes\": [names...] }"});
    return false;
  }
  bool ok = true;
  const Json& list = doc["scenes"];
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (!list[i].is_string() || !IsSafeAssetName(list[i].get_ref<const std::string&>())) {
      errors.push_back({file, "/scenes/" + std::to_string(i), "", "", "",
                        "expected a scene name (a file under scenes/ without .json), got " + list[i].dump()});
      ok = false;
      continue;
    }
    names_.push_back(list[i].get<std::string>());
  }
  return ok;
}

bool SceneList::CheckFiles(std::vector<LoadError>& errors) const {
  const std::string file = dir_ + "/scenes.json";
  bool ok = true;
  for (std::size_t i = 0; i < names_.size(); ++i) {
    struct stat st {};
    const std::string scene = FileOf(names_[i]);
    if (::stat(scene.c_str(), &st) == 0 && S_ISREG(st.st_mode)) continue;
    errors.push_back({file, "/scenes/" + std::to_string(i), "", "", "",
                      "the scene " + QuoteText(names_[i]) + " has no file " + scene});
    ok = false;
  }
  return ok;
}

int SceneList::IndexOf(std::string_view name) const {
  for (std::size_t i = 0; i < names_.size(); ++i) {
    if (names_[i] == name) return static_cast<int>(i);
  }
  return -1;
}

std::string SceneList::File(int index) const { return FileOf(Name(index)); }

std::string SceneList::FileOf(std::string_view name) const {
  return dir_ + "/scenes/" + std::string(name) + ".json";
}

bool LayerTable::Load(const std::string& assetsDir, std::vector<LoadError>& errors) {
  const std::string file = assetsDir + "/layers.json";
  FileRead read = ReadRegularFile(file, kAssetFileCap);
  if (read.status == FileRead::Status::kMissing) return true;  // optional: only "Default" then
  if (!read.Ok()) {
    errors.push_back({file, "", "", "", "", "cannot read the file: " + read.error});
    return false;
  }
  Json doc;
  if (!ParseJsonText(file, read.text, doc, errors)) return false;
  if (!doc.is_object() || !doc.contains("layers") || !doc["layers"].is_array() || doc["layers"].size() > 32) {
    errors.push_back({file, "", "", "", "", "expected { \"layers\": [up to 32 names] }"});
    return false;
  }
  names_.clear();
  for (const Json& n : doc["layers"]) names_.push_back(n.is_string() ? n.get<std::string>() : std::string());
  return true;
}

int LayerTable::IndexOf(std::string_view name) const {
  for (std::size_t i = 0; i < names_.size(); ++i) {
    if (!names_[i].empty() && names_[i] == name) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace engine
