// World-space bounds of built objects and the scene-wide needs of a scene's components.
// What each component needs is its own declaration in the registry; building the file is the loader's.
#include "engine/scene/scene_checks.h"

#include <fmt/format.h>

#include <cmath>
#include <map>
#include <set>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/scene/registry.h"

namespace engine {

namespace {

bool Within(Vec3 v, double limit) {
  return std::abs(v.x) <= limit && std::abs(v.y) <= limit && std::abs(v.z) <= limit;
}

}  // namespace

void CheckPlacements(const std::vector<std::unique_ptr<GameObject>>& objects, const std::string& file,
                     std::vector<LoadError>& errors) {
  std::set<const GameObject*> reported;
  // Objects were created parents first, so a reported parent is known before its children come up.
  for (const auto& owned : objects) {
    const GameObject& o = *owned;
    const Transform* parent = o.transform().Parent();
    if (parent && reported.count(&parent->gameObject())) {
      reported.insert(&o);
      continue;
    }
    const std::string limit = FormatLimit(kMaxWorldCoordinate);
    const Vec3 position = o.transform().Position();
    const Vec3 scale = o.transform().LossyScale();
    if (!Within(position, kMaxWorldCoordinate)) {
      errors.push_back({file, "", o.transform().Path(), "", "position",
                        "the object lies at " + Vec3Json(position).dump() + " in the world, beyond the ±" +
                            limit + " that scenes keep positions within"});
      reported.insert(&o);
    } else if (!Within(scale, kMaxWorldCoordinate)) {
      errors.push_back({file, "", o.transform().Path(), "", "scale",
                        "the object's world scale " + Vec3Json(scale).dump() + " goes beyond the ±" + limit +
                            " that scenes keep scales within"});
      reported.insert(&o);
    }
  }
}

void CheckSceneNeeds(const std::string& file, const std::vector<BuiltComponent>& components,
                     SceneNeedWaivers& waivers, std::vector<LoadError>& errors) {
  struct Unmet {
    const BuiltComponent* first = nullptr;
    const SceneNeed* need = nullptr;
    int others = 0;
  };
  // Keyed by the needed type; a map keeps the report in a stable order (by name).
  std::map<std::string, Unmet> unmet;
  std::map<const TypeInfo*, bool> present;  // per needed type: met by a component on an active object
  for (const BuiltComponent& b : components) {
    const TypeInfo* type = b.component->Type();
    if (!type) continue;
    for (const SceneNeed& need : type->Needs()) {
      if (need.when && !need.when(*b.component)) continue;
      const TypeInfo* wanted = TypeInfo::NeededType(need);
      RS_ASSERT(wanted, "a scene-wide need names a type that is not registered");
      if (!wanted) continue;
      auto [it, fresh] = present.emplace(wanted, false);
      if (fresh) {
        for (const BuiltComponent& other : components) {
          const TypeInfo* t = other.component->Type();
          if (t && t->IsA(wanted) && other.component->gameObject().ActiveInHierarchy()) {
            it->second = true;
            break;
          }
        }
      }
      if (it->second) continue;
      Unmet& u = unmet[wanted->Name()];
      if (!u.first) {
        u.first = &b;
        u.need = &need;
      } else if (u.first->component != b.component) {
        ++u.others;
      }
    }
  }
  for (const auto& [name, u] : unmet) {
    if (waivers.names.count(name)) {
      waivers.used.insert(name);
      continue;
    }
    const Component& needer = *u.first->component;
    // An inactive one does not count: its creation hook has not run, so its singleton is not there for the
    // others.
    const TypeInfo* wanted = TypeInfo::NeededType(*u.need);
    std::string inactive;
    for (const BuiltComponent& other : components) {
      const TypeInfo* t = other.component->Type();
      if (t && t->IsA(wanted)) {
        inactive = other.component->transform().Path();
        break;
      }
    }
    std::string message =
        inactive.empty()
            ? fmt::format("the scene has no {}", name)
            : fmt::format("no {} of the scene is on an active object ({} is inactive)", name, inactive);
    message += fmt::format("; {} needs one: {}", needer.Type()->Name(), u.need->why);
    if (u.others == 1) message += " (1 more component of this scene needs it too)";
    if (u.others > 1) message += fmt::format(" ({} more components of this scene need it too)", u.others);
    errors.push_back({file, u.first->file == file ? u.first->jsonPath : std::string(),
                      needer.transform().Path(), needer.Type()->Name(), "", std::move(message)});
  }
}

}  // namespace engine
