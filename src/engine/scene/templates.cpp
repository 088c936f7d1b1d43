// Finding, parsing and caching template files, refusing names that could leave the templates folder.
// Whether a template's content is valid is found when the loader builds it.
#include "engine/scene/templates.h"

#include "engine/core/printable_text.h"
#include "engine/scene/asset_reader.h"
#include "engine/scene/scene_list.h"

namespace engine {

// Turns a template name into a parsed root object, trying to load each name at most once per
// library. Get answers from its two maps first and calls Read only for a new name that passes the
// name check. Read gives back a complete template or null with reasons, and Get remembers both
// outcomes, so a file edited after its first request is not read again.
std::unique_ptr<ObjectTemplate> ObjectTemplate::Read(const std::string& name, const std::string& file,
                                                     std::vector<LoadError>& errors) {
  AssetReader reader(file, errors);
  Json doc;
  if (!reader.Parse(doc)) return nullptr;
  JsonObjectReader in(reader, doc, "", "a template file", "{ \"objects\": [ one root object ] }");
  const Json* list = in.List("objects", true);
  in.Finish();
  if (!list) return nullptr;
  if (list->size() != 1) {
    reader.Error("/objects", "a template file holds one root object, not " + std::to_string(list->size()));
    return nullptr;
  }
  if (!(*list)[0].is_object()) {
    reader.Error(std::string(kRootPath), "expected an object description, got " + ShownJson((*list)[0]));
    return nullptr;
  }
  auto tpl = std::unique_ptr<ObjectTemplate>(new ObjectTemplate());
  tpl->name_ = name;
  tpl->file_ = file;
  // The list pointer gives only const access, so the move has to go through doc.
  tpl->root_ = std::move(doc["objects"][0]);
  return tpl;
}

ObjectTemplate* TemplateLibrary::Get(const std::string& name, std::vector<LoadError>& errors) {
  if (auto it = cache_.find(name); it != cache_.end()) return it->second.get();
  if (auto it = failures_.find(name); it != failures_.end()) {
    // A repeated request reports the stored reasons again without touching the disk.
    errors.insert(errors.end(), it->second.begin(), it->second.end());
    return nullptr;
  }
  std::vector<LoadError> found;
  if (!IsSafeAssetName(name)) {
    found.push_back({dir_ + "/", "", "", "", "",
                     "bad template name " + QuoteText(name) + ": use letters, digits, '_', '-' and '/'"});
  } else if (std::unique_ptr<ObjectTemplate> tpl =
                 ObjectTemplate::Read(name, dir_ + "/" + name + ".json", found)) {
    // The map owns the template through a unique_ptr, so this pointer stays valid while later
    // names are inserted.
    return cache_.emplace(name, std::move(tpl)).first->second.get();
  }
  errors.insert(errors.end(), found.begin(), found.end());
  // This empties found, so the copy into errors has to come first.
  failures_.emplace(name, std::move(found));
  return nullptr;
}

}  // namespace engine
