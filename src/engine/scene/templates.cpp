// Finding, parsing and caching template files, refusing names that could leave the templates folder.
// Whether a template's content is valid is found when the loader builds it.
#include "engine/scene/templates.h"

#include "engine/scene/json_source.h"
#include "engine/scene/scene_list.h"

namespace engine {

ObjectTemplate* TemplateLibrary::Get(const std::string& name, std::vector<LoadError>& errors) {
  if (auto it = cache_.find(name); it != cache_.end()) return it->second.get();
  if (auto it = failures_.find(name); it != failures_.end()) {
    errors.insert(errors.end(), it->second.begin(), it->second.end());
    return nullptr;
  }
  std::vector<LoadError> found;
  const std::string file = dir_ + "/" + name + ".json";
  Json doc;
  if (!IsSafeAssetName(name)) {
    found.push_back({dir_ + "/", "", "", "", "",
                     "bad template name " + QuoteText(name) + ": use letters, digits, '_', '-' and '/'"});
  } else if (ParseJsonFile(file, doc, found)) {
    if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array() ||
        doc["objects"].size() != 1 || !doc["objects"][0].is_object()) {
      found.push_back({file, "", "", "", "", "a template file holds { \"objects\": [ one root object ] }"});
    } else {
      auto tpl = std::make_unique<ObjectTemplate>();
      tpl->name_ = name;
      tpl->file_ = file;
      tpl->root_ = std::move(doc["objects"][0]);
      return cache_.emplace(name, std::move(tpl)).first->second.get();
    }
  }
  errors.insert(errors.end(), found.begin(), found.end());
  failures_.emplace(name, std::move(found));
  return nullptr;
}

}  // namespace engine
