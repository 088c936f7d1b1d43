// Reading the scene list and the layer names.
// Each scene's content is read later, when it is loaded.
#include "engine/scene/scene_list.h"

#include <sys/stat.h>

#include <filesystem>

#include "engine/core/printable_text.h"
#include "engine/scene/asset_reader.h"

namespace engine {

// Reads the scene list and the layer names from JSON and answers lookups between names, indices
// and scene paths. A scene name becomes part of a path, so the list keeps only names that pass the
// check below, which goes through them part by part between slashes. Both tables share one
// pattern: a public load picks the path and a private read parses it, adding problems to the
// caller's errors. They differ on failure: a scene list is emptied before parsing, while a layer
// table changes only once the whole file has proved good.
bool IsSafeAssetName(std::string_view name) {
  if (name.empty() || name.front() == '/' || name.back() == '/') return false;
  std::size_t start = 0;
  while (start <= name.size()) {
    const std::size_t slash = name.find('/', start);
    const std::string_view part =
        name.substr(start, slash == std::string_view::npos ? name.npos : slash - start);
    // Only a whole part of dots is refused, as it would step out of the folder: "a/../b" and
    // "a//b" fail, "a..b" passes.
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
  return Read(assetsDir + "/scenes.json", assetsDir, errors);
}

bool SceneList::LoadFile(const std::string& file, std::vector<LoadError>& errors) {
  const std::string folder = std::filesystem::path(file).parent_path().string();
  // A bare "scenes.json" has an empty parent path; without the "." FileOf would build
  // "/scenes/..." from the root of the file system.
  return Read(file, folder.empty() ? "." : folder, errors);
}

bool SceneList::Read(const std::string& file, const std::string& dir, std::vector<LoadError>& errors) {
  dir_ = dir;
  file_ = file;
  names_.clear();
  AssetReader reader(file, errors);
  Json doc;
  if (!reader.Parse(doc)) return false;
  JsonObjectReader in(reader, doc, "", "the scene list", "{ \"scenes\": [names...] }");
  if (const Json* list = in.List("scenes", true)) {
    for (std::size_t i = 0; i < list->size(); ++i) {
      const Json& name = (*list)[i];
      if (!name.is_string() || !IsSafeAssetName(name.get_ref<const std::string&>())) {
        reader.Error("/scenes" + IndexSuffix(i),
                     "expected a scene name (a file under scenes/ without .json), got " + ShownJson(name));
        // Going on lets one load report every bad name; the good names around it stay listed even
        // though the load fails.
        continue;
      }
      names_.push_back(name.get<std::string>());
    }
  }
  in.Finish();
  return reader.Ok();
}

bool SceneList::CheckFiles(std::vector<LoadError>& errors) const {
  const std::string& file = file_;
  bool ok = true;
  for (std::size_t i = 0; i < names_.size(); ++i) {
    struct stat st {};
    const std::string scene = FileOf(names_[i]);
    // stat also succeeds on a folder, so the mode test is what rejects a directory named like a
    // scene file.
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

// Does not check the name itself: a caller with a name from outside the list tests it with
// IsSafeAssetName first, as SceneAssets::Choose does.
std::string SceneList::FileOf(std::string_view name) const {
  return dir_ + "/scenes/" + std::string(name) + ".json";
}

bool LayerTable::Load(const std::string& assetsDir, std::vector<LoadError>& errors) {
  return Read(assetsDir + "/layers.json", true, errors);
}

bool LayerTable::LoadFile(const std::string& file, std::vector<LoadError>& errors) {
  return Read(file, false, errors);
}

bool LayerTable::Read(const std::string& file, bool optional, std::vector<LoadError>& errors) {
  AssetReader reader(file, errors);
  Json doc;
  bool absent = false;
  // An absent optional file counts as success and leaves the names as they were; a file that is
  // there but does not parse fails.
  if (!reader.Parse(doc, optional ? &absent : nullptr)) return absent;  // without the file: only "Default"
  JsonObjectReader in(reader, doc, "", "a layer table", "{ \"layers\": [up to 32 names] }");
  const Json* list = in.List("layers", true);
  in.Finish();
  if (!list) return false;
  if (list->size() > 32) {
    reader.Error("/layers", "at most 32 layers are named, not " + std::to_string(list->size()));
    return false;
  }
  std::vector<std::string> names(list->size());
  // An empty name leaves a layer unnamed, as the engine's own unused layers are.
  for (std::size_t i = 0; i < list->size(); ++i)
    ReadValue(reader, (*list)[i], "/layers" + IndexSuffix(i), names[i]);
  if (!reader.Ok()) return false;
  // Reached only when every entry was read, so a faulty file never leaves half a table.
  names_ = std::move(names);
  return true;
}

int LayerTable::IndexOf(std::string_view name) const {
  for (std::size_t i = 0; i < names_.size(); ++i) {
    // Without the empty test, looking up "" would return the first unnamed layer instead of -1.
    if (!names_[i].empty() && names_[i] == name) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace engine
