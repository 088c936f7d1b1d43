// Building objects from scene data: structure, fields, template instances with overrides, references and
// the component checks, with each problem reported where it is. Hooks run only after a clean build.
#include "engine/scene/loader.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string_view>
#include <unordered_map>

#include "engine/core/world.h"
#include "engine/scene/asset_reader.h"
#include "engine/scene/json_source.h"
#include "engine/scene/registry.h"
#include "engine/scene/scene_checks.h"
#include "engine/scene/scene_list.h"
#include "engine/scene/templates.h"

namespace engine {

// The loader builds objects before they join the world, so it sets a few flags that game code cannot.
struct LoaderAccess {
  static void SetActiveSelf(GameObject& o, bool v) { o.activeSelf_ = v; }
  static void SetActiveInHierarchy(GameObject& o, bool v) { o.activeInHierarchy_ = v; }
  static void Attach(Transform& child, Transform& parent) { child.Attach(&parent); }
  static void SetEnabled(Component& c, bool v) { c.enabled_ = v; }
};

namespace {

constexpr int kMaxTemplateDepth = 16;

std::string Escape(std::string_view key) { return EscapeJsonPathKey(key); }
std::string Quote(std::string_view text) { return QuoteText(text); }

// Why `name` cannot name an object, or nothing when it can: object paths, references, watch names and
// override keys are split on these, so such a name could never be found again.
std::string ObjectNameProblem(std::string_view name) {
  const std::string quoted = Quote(name);
  if (name.empty()) return "every object needs a non-empty \"name\"";
  if (name == ".") return "an object cannot be named \".\": in paths it stands for the object itself";
  if (name.find("..") != std::string_view::npos)
    return "the object name " + quoted + " holds \"..\", which steps to the parent in paths";
  for (char c : name) {
    if (c == '/') return "the object name " + quoted + " holds '/', which separates the steps of a path";
    if (c == ':')
      return "the object name " + quoted + " holds ':', which separates an object from a component in " +
             "watch names and overrides";
    if (c == '#') return "the object name " + quoted + " holds '#', which is reserved in object paths";
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
      return "the object name " + quoted + " holds a control character";
  }
  return {};
}

// Where the build is: the error location and the object that relative references start from.
struct Location {
  std::string file;
  std::string jsonPath;
  GameObject* object = nullptr;
  std::string component;
  std::string field;
};

struct PendingRef {
  Location where;
  std::string path;
  std::function<std::string(GameObject&)> bind;
  const Component* owner = nullptr;  // whose field it fills, so that setting the field again drops it
};

// One build of a file or template into objects that are not yet part of the world.
class Build final : public FieldContext, public Validation {
 public:
  Build(SceneLoader& loader, std::vector<LoadError>& errors) : loader_(loader), errors_(errors) {}

  std::vector<std::unique_ptr<GameObject>> objects;
  std::vector<GameObject*> roots;

  bool Ok() const { return errors_.size() == startErrors_; }

  /// A template built on its own to find its faults: an absolute reference to an object outside it names an
  /// object of the scene that places it, which that scene's own build resolves and reports.
  void CheckAlone() { alone_ = true; }

  void BuildRoots(const Json& doc, const std::string& file) {
    startErrors_ = errors_.size();
    // The file's own keys are read, and reported, before any object moves the location on.
    loc_ = {file, "", nullptr, "", ""};
    const Json* list = nullptr;
    {
      JsonObjectReader in(*this, doc, "", "a scene file", "{ \"objects\": [ ... ] }");
      list = in.List("objects", true);
    }
    if (!list) return;
    std::set<std::string> names;
    for (std::size_t i = 0; i < list->size(); ++i) {
      GameObject* o = BuildObject((*list)[i], file, "/objects/" + std::to_string(i), nullptr, names);
      if (o) roots.push_back(o);
    }
  }

  GameObject* BuildTemplateRoot(const ObjectTemplate& tpl) {
    startErrors_ = errors_.size();
    std::set<std::string> names;
    GameObject* o =
        BuildObject(tpl.Root(), tpl.File(), std::string(ObjectTemplate::kRootPath), nullptr, names);
    if (o) roots.push_back(o);
    return o;
  }

  void Finish() {
    ResolveRefs();
    ComputeActive();
    if (Ok()) {
      for (auto& [component, where] : componentLocs_) {
        if (component->Type()) component->Type()->Validate(*component, *this);
      }
    }
    for (auto& [index, object] : pathsToFill_) errors_[index].objectPath = object->transform().Path();
    pathsToFill_.clear();
  }

  // The checks of the file as a whole, after Finish: world bounds always, scene-wide needs for a scene only
  // (a template's needs are met by the scene it is placed in).
  void CheckWhole(const std::string& file, bool asScene) {
    CheckPlacements(objects, file, errors_);
    if (!asScene) return;
    std::vector<BuiltComponent> built;
    built.reserve(componentLocs_.size());
    for (const auto& [component, where] : componentLocs_)
      built.push_back({component, where.file, where.jsonPath});
    CheckSceneNeeds(file, built, loader_.NeedWaivers(), errors_);
    if (!Ok()) return;
    // Each type's checks of the whole scene run once, in the order the file first holds the type.
    std::vector<const Component*> all;
    std::vector<const TypeInfo*> types;
    all.reserve(componentLocs_.size());
    for (const auto& [component, where] : componentLocs_) {
      all.push_back(component);
      const TypeInfo* type = component->Type();
      if (type && type->HasSceneChecks() && std::find(types.begin(), types.end(), type) == types.end())
        types.push_back(type);
    }
    for (const TypeInfo* type : types) type->ValidateScene(all, *this);
    for (auto& [index, object] : pathsToFill_) errors_[index].objectPath = object->transform().Path();
    pathsToFill_.clear();
  }

  // FieldContext
  void Fail(std::string message, std::string_view suffix) override {
    Location l = loc_;
    l.jsonPath += std::string(suffix);
    Report(l, std::move(message));
  }
  void DeferRef(std::string path, std::string_view suffix,
                std::function<std::string(GameObject&)> bind) override {
    Location l = loc_;
    l.jsonPath += std::string(suffix);
    refs_.push_back({std::move(l), std::move(path), std::move(bind), settingComponent_});
  }
  const ObjectTemplate* ResolveTemplate(const std::string& name, std::string_view suffix) override {
    std::vector<LoadError> found;
    ObjectTemplate* tpl = loader_.templates().Get(name, found);
    if (tpl) loader_.CheckTemplate(*tpl, found);
    if (!found.empty()) {
      Location l = loc_;
      l.jsonPath += std::string(suffix);
      Report(l, "template " + Quote(name) + " cannot be used");
      errors_.insert(errors_.end(), found.begin(), found.end());
      return nullptr;
    }
    return tpl;
  }
  int LayerIndex(std::string_view name) const override { return loader_.layers().IndexOf(name); }
  std::shared_ptr<const void> ResolveAsset(const std::string& name, const AssetKind& kind,
                                           std::string_view suffix) override {
    std::vector<LoadError> found;
    const AssetKind* other = nullptr;
    std::shared_ptr<const void> asset = loader_.FindAsset(name, kind, found, &other);
    if (!asset) {
      Location l = loc_;
      l.jsonPath += std::string(suffix);
      if (other) {
        // The named file is sound, only of another kind: the mistake is here, not there.
        Report(l, WrongAssetKindMessage(kind, *other, name));
        return nullptr;
      }
      Report(l, std::string(kind.name) + " " + Quote(name) + " cannot be used");
      errors_.insert(errors_.end(), found.begin(), found.end());
    }
    return asset;
  }

  // Validation
  void Error(const Component& component, std::string_view field, std::string message) override {
    // Left unset only because the placing scene holds what it names.
    if (outside_.count({&component, std::string(field)})) return;
    // A value that a file set is reported where it was set: for a template's field, that may be the "set" of
    // the instance that overrode it.
    if (auto it = fieldLocs_.find({&component, std::string(field)}); it != fieldLocs_.end()) {
      Report(it->second, std::move(message));
      return;
    }
    // Filed on the first problem, so that a file with a problem on every one of many components stays linear.
    for (; componentsFiled_ < componentLocs_.size(); ++componentsFiled_)
      componentIndex_.emplace(componentLocs_[componentsFiled_].first, componentsFiled_);
    if (const auto it = componentIndex_.find(&component); it != componentIndex_.end()) {
      Location l = componentLocs_[it->second].second;
      l.field = std::string(field);
      if (!field.empty()) l.jsonPath += "/" + Escape(field);
      Report(l, std::move(message));
    }
  }

 private:
  void Report(const Location& l, std::string message) {
    // Object paths are filled in at the end: a template instance is renamed after its objects are built.
    if (l.object) pathsToFill_.emplace_back(errors_.size(), l.object);
    errors_.push_back(LoadError{l.file, l.jsonPath, "", l.component, l.field, std::move(message)});
  }

  GameObject* BuildObject(const Json& j, const std::string& file, const std::string& path, GameObject* parent,
                          std::set<std::string>& siblingNames) {
    Location here{file, path, parent, "", ""};
    if (!j.is_object()) {
      Report(here, "expected an object description, got " + j.dump());
      return nullptr;
    }
    if (j.contains("template")) return BuildInstance(j, file, path, parent, siblingNames);

    static const std::set<std::string> kKeys = {"name",     "active", "tag",        "layer",   "position",
                                                "rotation", "scale",  "components", "children"};
    for (auto it = j.begin(); it != j.end(); ++it) {
      if (!kKeys.count(it.key()))
        Report({file, path + "/" + Escape(it.key()), parent, "", ""}, "unknown key " + Quote(it.key()));
    }
    if (!j.contains("name") || !j["name"].is_string()) {
      Report({file, path + "/name", parent, "", ""}, "every object needs a non-empty \"name\"");
      return nullptr;
    }
    if (std::string problem = ObjectNameProblem(j["name"].get_ref<const std::string&>()); !problem.empty()) {
      Report({file, path + "/name", parent, "", ""}, std::move(problem));
      return nullptr;
    }
    GameObject* o = NewObject(j["name"].get<std::string>(), parent, file, path, siblingNames);
    ApplyObjectKeys(*o, j, file, path);
    BuildComponents(*o, j, file, path);
    BuildChildren(*o, j, file, path);
    return o;
  }

  GameObject* NewObject(std::string name, GameObject* parent, const std::string& file,
                        const std::string& path, std::set<std::string>& siblingNames) {
    if (!siblingNames.insert(name).second) {
      Report({file, path + "/name", parent, "", ""},
             "another object under the same parent is named " + Quote(name));
    }
    auto owned = std::make_unique<GameObject>(loader_.world(), std::move(name));
    GameObject* o = owned.get();
    objects.push_back(std::move(owned));
    if (parent) LoaderAccess::Attach(o->transform(), parent->transform());
    return o;
  }

  void ApplyObjectKeys(GameObject& o, const Json& j, const std::string& file, const std::string& path) {
    loc_ = {file, path, &o, "", ""};
    auto sub = [&](const char* key) {
      loc_.jsonPath = path + "/" + key;
      loc_.field = key;
    };
    if (j.contains("active")) {
      sub("active");
      bool v = true;
      if (FieldTraits<bool>::Set(v, j["active"], *this)) LoaderAccess::SetActiveSelf(o, v);
    }
    if (j.contains("tag")) {
      sub("tag");
      std::string v;
      if (FieldTraits<std::string>::Set(v, j["tag"], *this)) o.SetTag(v);
    }
    if (j.contains("layer")) {
      sub("layer");
      const Json& l = j["layer"];
      int layer = -1;
      if (l.is_string()) layer = loader_.layers().IndexOf(l.get_ref<const std::string&>());
      if (l.is_number_integer() && l.get<int64_t>() >= 0 && l.get<int64_t>() < 32) layer = l.get<int>();
      if (layer < 0)
        Fail("unknown layer " + l.dump() + " (names come from layers.json, or use 0..31)", {});
      else
        o.SetLayer(layer);
    }
    if (j.contains("position")) {
      sub("position");
      Vec3 v;
      if (FieldTraits<Vec3>::Set(v, j["position"], *this)) o.transform().SetLocalPosition(v);
    }
    if (j.contains("rotation")) {
      sub("rotation");
      Quat q;
      if (FieldTraits<Quat>::Set(q, j["rotation"], *this)) o.transform().SetLocalRotation(q);
    }
    if (j.contains("scale")) {
      sub("scale");
      Vec3 v;
      if (FieldTraits<Vec3>::Set(v, j["scale"], *this)) o.transform().SetLocalScale(v);
    }
    loc_.field.clear();
  }

  void BuildComponents(GameObject& o, const Json& j, const std::string& file, const std::string& path) {
    if (!j.contains("components")) return;
    const Json& list = j["components"];
    if (!list.is_array()) {
      Report({file, path + "/components", &o, "", ""}, "\"components\" must be a list");
      return;
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
      const std::string cpath = path + "/components/" + std::to_string(i);
      const Json& c = list[i];
      if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) {
        Report({file, cpath, &o, "", ""}, "a component needs a \"type\"");
        continue;
      }
      const std::string& typeName = c["type"].get_ref<const std::string&>();
      const TypeInfo* type = Registry::Instance().Find(typeName);
      if (!type) {
        Report({file, cpath + "/type", &o, typeName, ""}, "unknown component type " + Quote(typeName));
        continue;
      }
      Component& comp = o.AddComponent(type->Create(), type, type->Hooks());
      componentLocs_.emplace_back(&comp, Location{file, cpath, &o, typeName, ""});
      for (auto it = c.begin(); it != c.end(); ++it) {
        if (it.key() == "type") continue;
        SetField(comp, *type, it.key(), it.value(),
                 {file, cpath + "/" + Escape(it.key()), &o, typeName, it.key()});
      }
    }
  }

  void SetField(Component& comp, const TypeInfo& type, const std::string& name, const Json& value,
                Location where) {
    loc_ = std::move(where);
    if (name == "enabled") {
      bool v = true;
      if (FieldTraits<bool>::Set(v, value, *this)) LoaderAccess::SetEnabled(comp, v);
      return;
    }
    // An override replaces the template's value, references still waiting included: they would write into
    // storage that the new value may have moved (a list), or undo the override (a null). A field set for the
    // first time has none waiting, so the list of every reference in the file is searched for overrides only.
    const bool setBefore = !fieldLocs_.insert_or_assign({&comp, name}, loc_).second;
    if (setBefore)
      std::erase_if(refs_, [&](const PendingRef& r) { return r.owner == &comp && r.where.field == name; });
    settingComponent_ = &comp;
    const FieldInfo* f = type.FindField(name);
    if (!f) {
      Fail(type.Name() + " has no field " + Quote(name), {});
      return;
    }
    if (f->role == FieldRole::Runtime || !f->set) {
      Fail(Quote(name) + " is run-time state of " + type.Name() + " and cannot be set by scene data", {});
      return;
    }
    f->set(comp, value, *this);
    settingComponent_ = nullptr;
  }

  void BuildChildren(GameObject& o, const Json& j, const std::string& file, const std::string& path) {
    if (!j.contains("children")) return;
    const Json& list = j["children"];
    if (!list.is_array()) {
      Report({file, path + "/children", &o, "", ""}, "\"children\" must be a list");
      return;
    }
    std::set<std::string> names;
    for (Transform* c : o.transform().Children()) names.insert(c->gameObject().Name());
    for (std::size_t i = 0; i < list.size(); ++i) {
      BuildObject(list[i], file, path + "/children/" + std::to_string(i), &o, names);
    }
  }

  GameObject* BuildInstance(const Json& j, const std::string& file, const std::string& path,
                            GameObject* parent, std::set<std::string>& siblingNames) {
    static const std::set<std::string> kKeys = {"template",   "name",     "active",   "tag",
                                                "layer",      "position", "rotation", "scale",
                                                "components", "children", "set"};
    for (auto it = j.begin(); it != j.end(); ++it) {
      if (!kKeys.count(it.key()))
        Report({file, path + "/" + Escape(it.key()), parent, "", ""}, "unknown key " + Quote(it.key()));
    }
    if (!j["template"].is_string()) {
      Report({file, path + "/template", parent, "", ""}, "\"template\" names a file under templates/");
      return nullptr;
    }
    const std::string name = j["template"].get<std::string>();
    std::vector<LoadError> found;
    ObjectTemplate* tpl = loader_.templates().Get(name, found);
    if (!tpl) {
      Report({file, path + "/template", parent, "", ""}, "template " + Quote(name) + " cannot be used");
      errors_.insert(errors_.end(), found.begin(), found.end());
      return nullptr;
    }
    if (static_cast<int>(templateStack_.size()) >= kMaxTemplateDepth ||
        std::find(templateStack_.begin(), templateStack_.end(), name) != templateStack_.end()) {
      Report({file, path + "/template", parent, "", ""}, "template " + Quote(name) + " contains itself");
      return nullptr;
    }
    // The template's own objects report problems in the template file; the instance's keys in this one.
    templateStack_.push_back(name);
    std::set<std::string> noNames;
    GameObject* o =
        BuildObject(tpl->Root(), tpl->File(), std::string(ObjectTemplate::kRootPath), parent, noNames);
    templateStack_.pop_back();
    if (!o) return nullptr;
    if (j.contains("name")) {
      if (!j["name"].is_string() || j["name"].get_ref<const std::string&>().empty()) {
        Report({file, path + "/name", parent, "", ""}, "\"name\" must be a non-empty string");
      } else if (std::string problem = ObjectNameProblem(j["name"].get_ref<const std::string&>());
                 !problem.empty()) {
        Report({file, path + "/name", parent, "", ""}, std::move(problem));
      } else {
        o->SetName(j["name"].get<std::string>());
      }
    }
    if (!siblingNames.insert(o->Name()).second) {
      Report({file, path + "/name", parent, "", ""},
             "another object under the same parent is named " + Quote(o->Name()));
    }
    ApplyObjectKeys(*o, j, file, path);
    BuildComponents(*o, j, file, path);
    if (j.contains("set")) ApplyOverrides(*o, j["set"], file, path + "/set");
    BuildChildren(*o, j, file, path);
    return o;
  }

  void ApplyOverrides(GameObject& root, const Json& set, const std::string& file, const std::string& path) {
    if (!set.is_object()) {
      Report({file, path, &root, "", ""}, "\"set\" maps \"CHILD_PATH:Type.field\" to values");
      return;
    }
    for (auto it = set.begin(); it != set.end(); ++it) {
      const std::string& key = it.key();
      const std::string kpath = path + "/" + Escape(key);
      const std::size_t colon = key.find(':');
      const std::string child = colon == std::string::npos ? "" : key.substr(0, colon);
      const std::string member = colon == std::string::npos ? key : key.substr(colon + 1);
      const std::size_t dot = member.rfind('.');
      if (dot == std::string::npos || dot == 0 || dot + 1 == member.size()) {
        Report({file, kpath, &root, "", ""},
               "expected \"CHILD_PATH:Type.field\" or \"Type.field\", got " + Quote(key));
        continue;
      }
      Transform* target = child.empty() ? &root.transform() : root.transform().Find(child);
      if (!target) {
        Report({file, kpath, &root, "", ""}, "the template has no object " + Quote(child));
        continue;
      }
      const std::string typeName = member.substr(0, dot);
      const std::string field = member.substr(dot + 1);
      const TypeInfo* type = Registry::Instance().Find(typeName);
      Component* comp = nullptr;
      if (type) {
        for (const auto& c : target->gameObject().Components()) {
          if (c->Type() && c->Type()->IsA(type)) {
            comp = c.get();
            break;
          }
        }
      }
      if (!comp) {
        Report({file, kpath, &target->gameObject(), typeName, field},
               "no " + PrintableText(typeName) + " component on that object");
        continue;
      }
      SetField(*comp, *comp->Type(), field, it.value(),
               {file, kpath, &target->gameObject(), typeName, field});
    }
  }

  // The object at an absolute path among the built roots: below the first root of that name in file order,
  // or null (the caller then asks the world). The roots' names are filed once per build, so that a file of
  // many roots each naming another stays linear.
  GameObject* FindStaged(std::string_view path) {
    std::string_view rest = path.substr(1);
    const std::size_t slash = rest.find('/');
    const std::string_view rootName = rest.substr(0, slash);
    if (!rootsFiled_) {
      rootsByName_.reserve(roots.size());
      for (GameObject* r : roots) rootsByName_.emplace(r->Name(), &r->transform());  // the first one stays
      rootsFiled_ = true;
    }
    const auto it = rootsByName_.find(rootName);
    if (it == rootsByName_.end()) return nullptr;
    if (slash == std::string_view::npos) return &it->second->gameObject();
    const Transform* t = FindBelow(*it->second, rest.substr(slash + 1));
    return t ? &t->gameObject() : nullptr;
  }

  // Transform::Find's answer for a built tree, with the children of wide parents filed by name once per
  // build: references among the many children of one parent stay linear.
  const Transform* FindBelow(const Transform& from, std::string_view relativePath) {
    const Transform* cur = &from;
    while (cur && !relativePath.empty()) {
      const std::size_t slash = relativePath.find('/');
      const std::string_view part = relativePath.substr(0, slash);
      relativePath = slash == std::string_view::npos ? std::string_view{} : relativePath.substr(slash + 1);
      if (part.empty() || part == ".") continue;
      cur = part == ".." ? cur->Parent() : ChildNamed(*cur, part);
    }
    return cur;
  }

  const Transform* ChildNamed(const Transform& parent, std::string_view name) {
    constexpr std::size_t kWide = 16;  // below this a scan is cheaper than filing
    const std::vector<Transform*>& children = parent.Children();
    if (children.size() < kWide) {
      for (const Transform* c : children) {
        if (c->gameObject().Name() == name) return c;
      }
      return nullptr;
    }
    auto [filed, fresh] = childrenByName_.try_emplace(&parent);
    if (fresh) {
      filed->second.reserve(children.size());
      for (const Transform* c : children) filed->second.emplace(c->gameObject().Name(), c);
    }
    const auto it = filed->second.find(name);
    return it == filed->second.end() ? nullptr : it->second;
  }

  void ResolveRefs() {
    for (PendingRef& r : refs_) {
      GameObject* target = nullptr;
      if (!r.path.empty() && r.path.front() == '/') {
        target = FindStaged(r.path);
        if (!target) target = loader_.world().Find(r.path);
      } else if (r.where.object) {
        const Transform* t = FindBelow(r.where.object->transform(), r.path);
        target = t ? &t->gameObject() : nullptr;
      }
      if (!target && alone_ && !r.path.empty() && r.path.front() == '/') {
        outside_.insert({r.owner, r.where.field});
        continue;
      }
      if (!target) {
        Report(r.where, "no object at " + Quote(r.path));
        continue;
      }
      std::string problem = r.bind(*target);
      if (!problem.empty()) Report(r.where, std::move(problem));
    }
    refs_.clear();
    // Filed for this pass only: the names and the tree may change once the build is placed.
    rootsByName_.clear();
    childrenByName_.clear();
    rootsFiled_ = false;
  }

  void ComputeActive() {
    // Objects were created parents first, so one pass in order settles the whole tree.
    for (auto& o : objects) {
      const Transform* p = o->transform().Parent();
      LoaderAccess::SetActiveInHierarchy(*o, o->ActiveSelf() && (!p || p->gameObject().ActiveInHierarchy()));
    }
  }

  SceneLoader& loader_;
  bool alone_ = false;
  std::set<std::pair<const Component*, std::string>> outside_;  // fields naming objects outside a template
  std::vector<LoadError>& errors_;
  std::size_t startErrors_ = 0;
  Location loc_;
  std::vector<PendingRef> refs_;
  const Component* settingComponent_ = nullptr;
  std::map<std::pair<const Component*, std::string>, Location> fieldLocs_;
  std::vector<std::pair<Component*, Location>> componentLocs_;
  std::unordered_map<const Component*, std::size_t> componentIndex_;  // into componentLocs_, for Error
  std::size_t componentsFiled_ = 0;
  std::vector<std::string> templateStack_;
  std::vector<std::pair<std::size_t, GameObject*>> pathsToFill_;
  // ResolveRefs' lookups (names are views of the objects' own): the first root of each name, and the first
  // child of each name of every wide parent a reference stepped through.
  bool rootsFiled_ = false;
  std::unordered_map<std::string_view, const Transform*> rootsByName_;
  std::unordered_map<const Transform*, std::unordered_map<std::string_view, const Transform*>>
      childrenByName_;
};

}  // namespace

std::shared_ptr<const void> SceneLoader::Asset(const std::string& name, const AssetKind& kind,
                                               std::vector<LoadError>& errors) {
  const AssetKind* other = nullptr;
  std::shared_ptr<const void> asset = FindAsset(name, kind, errors, &other);
  if (other) {
    errors.push_back({world_.AssetsDir() + "/" + name + ".json", "", "", "", "",
                      WrongAssetKindMessage(kind, *other, name)});
  }
  return asset;
}

std::shared_ptr<const void> SceneLoader::FindAsset(const std::string& name, const AssetKind& kind,
                                                   std::vector<LoadError>& errors,
                                                   const AssetKind** otherKind) {
  if (otherKind) *otherKind = nullptr;
  const std::string key = std::string(kind.name) + ":" + name;
  if (auto it = assets_.find(key); it != assets_.end()) return it->second;
  if (auto it = assetFailures_.find(key); it != assetFailures_.end()) {
    if (it->second.other) {
      if (otherKind) *otherKind = it->second.other;
      return nullptr;
    }
    errors.insert(errors.end(), it->second.errors.begin(), it->second.errors.end());
    return nullptr;
  }
  AssetFailure failure;
  std::shared_ptr<const void> asset;
  if (!IsSafeAssetName(name)) {
    failure.errors.push_back({world_.AssetsDir() + "/", "", "", "", "", "bad asset name " + Quote(name)});
  } else {
    asset = LoadAssetFile(world_.AssetsDir() + "/" + name + ".json", kind, failure.errors, &failure.other);
  }
  if (asset) {
    assets_.emplace(key, asset);
    return asset;
  }
  if (failure.other) {
    if (otherKind) *otherKind = failure.other;
  } else {
    errors.insert(errors.end(), failure.errors.begin(), failure.errors.end());
  }
  assetFailures_.emplace(key, std::move(failure));
  return nullptr;
}

bool SceneLoader::LoadScene(const std::string& file, std::vector<LoadError>& errors) {
  Json doc;
  const std::size_t before = errors.size();
  if (!AssetReader(file, errors).Parse(doc)) return false;
  Build build(*this, errors);
  build.BuildRoots(doc, file);
  build.Finish();
  build.CheckWhole(file, true);
  if (errors.size() != before) return false;
  world_.Commit(build.roots, std::move(build.objects));
  return true;
}

bool SceneLoader::IsTemplateFile(const std::string& file) const {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path dir = fs::weakly_canonical(templates_.Dir(), ec);
  if (ec) return false;
  const fs::path path = fs::weakly_canonical(file, ec);
  if (ec) return false;
  const auto [d, p] = std::mismatch(dir.begin(), dir.end(), path.begin(), path.end());
  return d == dir.end() && p != path.end();
}

bool SceneLoader::Check(const std::string& file, std::vector<LoadError>& errors) {
  Json doc;
  const std::size_t before = errors.size();
  if (!AssetReader(file, errors).Parse(doc)) return false;
  Build build(*this, errors);
  const bool isTemplate = IsTemplateFile(file);
  if (isTemplate) build.CheckAlone();
  build.BuildRoots(doc, file);
  build.Finish();
  build.CheckWhole(file, !isTemplate);
  return errors.size() == before;
}

bool SceneLoader::CheckTemplateFile(const std::string& file, std::vector<LoadError>& errors) {
  const std::size_t before = errors.size();
  const std::unique_ptr<ObjectTemplate> tpl = ObjectTemplate::Read(file, file, errors);
  if (tpl) CheckTemplate(*tpl, errors);
  return errors.size() == before;
}

bool SceneLoader::CheckTemplate(ObjectTemplate& tpl, std::vector<LoadError>& errors) {
  if (tpl.checking_) return true;  // named from inside itself: its faults are being found already
  if (!tpl.checked_) {
    tpl.checking_ = true;
    Build build(*this, tpl.faults_);
    build.CheckAlone();
    build.BuildTemplateRoot(tpl);
    build.Finish();
    build.CheckWhole(tpl.File(), false);
    tpl.checking_ = false;
    tpl.checked_ = true;
  }
  errors.insert(errors.end(), tpl.faults_.begin(), tpl.faults_.end());
  return tpl.faults_.empty();
}

GameObject* SceneLoader::Instantiate(const ObjectTemplate& tpl, Vec3 position, Quat rotation,
                                     Transform* parent) {
  std::vector<LoadError> errors;
  Build build(*this, errors);
  GameObject* root = build.BuildTemplateRoot(tpl);
  build.Finish();
  RS_ASSERT(errors.empty() && root, "a template that passed its check failed to build");
  if (!errors.empty() || !root) return nullptr;
  // Named before it joins the world, so that its creation hooks already see its run-time name.
  root->SetName(world_.NextRunTimeName(root->Name(), parent));
  const World::Placement place{position, rotation};
  world_.Commit(build.roots, std::move(build.objects), parent, &place);
  return root;
}

}  // namespace engine
