// Hierarchy order between two objects (up to their common ancestor, then among its children) and the
// ordered list with its gaps. Who joins a list and when is the component's and the world's.
#include "engine/core/component_list.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/world.h"

namespace engine {

namespace {

constexpr uint32_t kNoSlot = UINT32_MAX;

int Depth(const Transform* t) {
  int depth = 0;
  for (; t->Parent(); t = t->Parent()) ++depth;
  return depth;
}

// Which of two siblings comes first. Objects join their parents (and the roots) at the end, so the search
// starts there: a newcomer is found at once.
template <class List, class Item>
bool SiblingBefore(const List& siblings, const Item* a, const Item* b) {
  for (auto it = siblings.rbegin(); it != siblings.rend(); ++it) {
    if (*it == b) return true;
    if (*it == a) return false;
  }
  return false;
}

}  // namespace

bool HierarchyBefore(const GameObject& objectA, const GameObject& objectB) {
  if (&objectA == &objectB) return false;
  const Transform* a = &objectA.transform();
  const Transform* b = &objectB.transform();
  int depthA = Depth(a);
  int depthB = Depth(b);
  // An ancestor comes before everything below it.
  for (; depthA > depthB; --depthA) a = a->Parent();
  if (a == b) return false;
  for (; depthB > depthA; --depthB) b = b->Parent();
  if (a == b) return true;
  while (a->Parent() != b->Parent()) {
    a = a->Parent();
    b = b->Parent();
  }
  if (const Transform* parent = a->Parent()) return SiblingBefore(parent->Children(), a, b);
  return SiblingBefore(objectA.world().Roots(), &a->gameObject(), &b->gameObject());
}

bool HierarchyBefore(const Component& a, const Component& b) {
  if (&a == &b) return false;
  if (&a.gameObject() != &b.gameObject()) return HierarchyBefore(a.gameObject(), b.gameObject());
  for (const auto& c : a.gameObject().Components()) {
    if (c.get() == &a) return true;
    if (c.get() == &b) return false;
  }
  return false;
}

void ComponentList::Add(Component& c) {
  if (holes_) Close();
  std::size_t at = items_.size();
  if (!items_.empty() && !HierarchyBefore(*items_.back(), c)) {
    at = static_cast<std::size_t>(
        std::upper_bound(items_.begin(), items_.end(), &c,
                         [](const Component* x, const Component* y) { return HierarchyBefore(*x, *y); }) -
        items_.begin());
  }
  items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(at), &c);
  for (std::size_t i = at; i < items_.size(); ++i) items_[i]->listSlot_ = static_cast<uint32_t>(i);
}

void ComponentList::Remove(Component& c) {
  std::size_t at = c.listSlot_;
  if (at >= items_.size() || items_[at] != &c) {
    // Not where it was filed: it is in another list, or in none.
    const auto it = std::find(items_.begin(), items_.end(), &c);
    if (it == items_.end()) return;
    at = static_cast<std::size_t>(it - items_.begin());
  }
  items_[at] = nullptr;
  c.listSlot_ = kNoSlot;
  ++holes_;
}

bool ComponentList::Contains(const Component& c) const {
  if (c.listSlot_ < items_.size() && items_[c.listSlot_] == &c) return true;
  return std::find(items_.begin(), items_.end(), &c) != items_.end();
}

void ComponentList::Close() {
  std::size_t kept = 0;
  for (Component* c : items_) {
    if (!c) continue;
    c->listSlot_ = static_cast<uint32_t>(kept);
    items_[kept++] = c;
  }
  items_.resize(kept);
  holes_ = 0;
}

}  // namespace engine
