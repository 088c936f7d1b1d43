// Lookup of registered component types and static events.
// Each component class declares its own fields; the game registers its classes at start-up.
#include "engine/scene/registry.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"

namespace engine {

// The walk begins at this type itself, so a type counts as its own kind. A null `other` gives
// false, because the loop ends before null is ever compared.
bool TypeInfo::IsA(const TypeInfo* other) const {
  for (const TypeInfo* t = this; t; t = t->base_) {
    if (t == other) return true;
  }
  return false;
}

// Searches this type's own list without following base_; null means no field has that name.
const FieldInfo* TypeInfo::FindField(std::string_view name) const {
  for (const FieldInfo& f : fields_) {
    if (f.name == name) return &f;
  }
  return nullptr;
}

// Ignores arity: where several ops share a name, the first in ops_ wins. The overload below tells
// them apart.
const OpInfo* TypeInfo::FindOp(std::string_view name) const {
  for (const OpInfo& op : ops_) {
    if (op.name == name) return &op;
  }
  return nullptr;
}

const OpInfo* TypeInfo::FindOp(std::string_view name, int arity) const {
  for (const OpInfo& op : ops_) {
    if (op.name == name && op.arity == arity) return &op;
  }
  return nullptr;
}

void TypeInfo::ValidateScene(const std::vector<const Component*>& components, Validation& v) const {
  for (const auto& check : sceneChecks_) check(components, v);
}

// Works in two stages: field constraints and the parent's scale first, reporting every problem
// found, then the type's own checks.
void TypeInfo::Validate(const Component& c, Validation& v) const {
  bool held = true;
  for (const FieldInfo& f : fields_) {
    for (const FieldConstraint& k : f.constraints) {
      std::string problem = f.test(c, k);
      if (problem.empty()) continue;
      v.Error(c, f.name, std::move(problem));
      held = false;
    }
  }
  if (writesWorldPosition_) {
    if (const Transform* parent = c.transform().Parent()) {
      const Vec3 s = parent->LossyScale();
      // Written as a negated "all large enough" so that a NaN scale, which fails every comparison,
      // is reported too. Taking abs lets a mirrored axis such as -1 pass.
      if (!(std::abs(s.x) >= kMinParentScale && std::abs(s.y) >= kMinParentScale &&
            std::abs(s.z) >= kMinParentScale)) {
        v.Error(c, "",
                name_ + " sets the world position of " + c.transform().Path() + ", but its parent " +
                    parent->Path() + " is scaled to " + Vec3Json(s).dump() + ": a parent scaled below " +
                    detail::ShowNumber(kMinParentScale) + " on an axis cannot be undone");
        held = false;
      }
    }
  }
  // The type's own checks run only on a component that passed the first stage, so they can rely on
  // its field constraints.
  if (!held) return;
  for (const auto& check : checks_) check(c, v);
}

// Null both when the need names no C++ type and when that type is not registered.
const TypeInfo* TypeInfo::NeededType(const SceneNeed& need) {
  return need.cppType ? Registry::Instance().Find(*need.cppType) : nullptr;
}

// Reads the defaults from a freshly created component, which is destroyed on return.
Json TypeInfo::Defaults() const {
  std::unique_ptr<Component> c = Create();
  Json out = Json::object();
  for (const FieldInfo& f : fields_) out[f.name] = f.get(*c);
  return out;
}

Registry& Registry::Instance() {
  // The initialiser runs once, on first use. The lookup it installs calls Instance() again, so it
  // must not be invoked until this initialiser has returned.
  static Registry registry = [] {
    // Components added in code find their declared types through the core's lookup.
    SetTypeLookup([](const std::type_info& type) { return Instance().Find(type); });
    return Registry();
  }();
  return registry;
}

const TypeInfo* Registry::Find(std::string_view name) const {
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : it->second;
}

const TypeInfo* Registry::Find(const std::type_info& type) const {
  auto it = byType_.find(std::type_index(type));
  return it == byType_.end() ? nullptr : it->second;
}

TypeInfo* Registry::FindMutable(std::string_view name) {
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : it->second;
}

// The maps hold plain pointers while types_ owns the objects; moving the unique_ptr leaves the
// object's address unchanged. emplace keeps an existing entry, so lookups for a repeated name
// still give the earlier type.
TypeInfo& Registry::Add(std::unique_ptr<TypeInfo> info) {
  TypeInfo& ref = *info;
  byName_.emplace(ref.name_, &ref);
  byType_.emplace(std::type_index(*ref.cppType_), &ref);
  types_.push_back(std::move(info));
  return ref;
}

// Follows the order of byName_, not the order of registration.
std::vector<const TypeInfo*> Registry::Types() const {
  std::vector<const TypeInfo*> out;
  for (const auto& [name, info] : byName_) out.push_back(info);
  return out;
}

void Registry::AddStaticEvent(std::string name, std::function<std::size_t()> count) {
  staticEvents_.emplace(std::move(name), std::move(count));
}

// Calls the stored counter on each query; -1 marks an unknown event, as distinct from a known one
// whose count is 0.
long Registry::StaticEventCount(std::string_view name) const {
  auto it = staticEvents_.find(name);
  return it == staticEvents_.end() ? -1 : static_cast<long>(it->second());
}

std::vector<std::string> Registry::StaticEvents() const {
  std::vector<std::string> out;
  for (const auto& [name, count] : staticEvents_) out.push_back(name);
  return out;
}

}  // namespace engine
