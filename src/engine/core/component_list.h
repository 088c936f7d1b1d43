// Components kept in hierarchy order as they join and leave the scene's active set, so that an engine service
// (the renderer's cameras and renderers, the canvases) reads its members without searching the scene. Which
// classes join is theirs (ListMembership); the hooks that join and leave are the component's and the world's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/component.h"

namespace engine {

class GameObject;

/// True when `a` comes before `b` in hierarchy order: the scene's roots in order, each tree depth first
/// with parents before children and siblings in order. Both must be in the world.
bool HierarchyBefore(const GameObject& a, const GameObject& b);
/// The same for components; those of one object come in the object's order.
bool HierarchyBefore(const Component& a, const Component& b);

/// Components in hierarchy order. Adding finds the place by binary search, and takes one comparison for a
/// component that joins after every member (a scene built in file order, a new object); removing leaves a
/// gap that the next Add or Items() closes, so that taking a whole scene out costs one pass.
class ComponentList {
 public:
  ComponentList() = default;
  ComponentList(const ComponentList&) = delete;
  ComponentList& operator=(const ComponentList&) = delete;

  /// Files `c` at its place; it must not be a member already.
  void Add(Component& c);
  /// Takes `c` out; nothing when it is not a member.
  void Remove(Component& c);
  /// True when `c` is a member.
  bool Contains(const Component& c) const;
  /// Every member, in hierarchy order.
  const std::vector<Component*>& Items() {
    if (holes_) Close();
    return items_;
  }
  std::size_t Size() const { return items_.size() - holes_; }

 private:
  void Close();

  std::vector<Component*> items_;
  std::size_t holes_ = 0;
};

/// A ComponentList whose members are all of class T.
template <class T>
class TypedComponentList {
 public:
  /// Walks the members as T.
  class Iterator {
   public:
    explicit Iterator(Component* const* at) : at_(at) {}
    T* operator*() const { return static_cast<T*>(*at_); }
    Iterator& operator++() {
      ++at_;
      return *this;
    }
    bool operator!=(const Iterator& other) const { return at_ != other.at_; }

   private:
    Component* const* at_;
  };
  /// The members in hierarchy order, valid until the next Add or Remove.
  class Range {
   public:
    explicit Range(const std::vector<Component*>& items) : items_(items) {}
    Iterator begin() const { return Iterator(items_.data()); }
    Iterator end() const { return Iterator(items_.data() + items_.size()); }
    bool empty() const { return items_.empty(); }
    std::size_t size() const { return items_.size(); }
    T* operator[](std::size_t i) const { return static_cast<T*>(items_[i]); }

   private:
    const std::vector<Component*>& items_;
  };

  void Add(T& c) { list_.Add(c); }
  void Remove(T& c) { list_.Remove(c); }
  bool Contains(const T& c) const { return list_.Contains(c); }
  Range Items() { return Range(list_.Items()); }
  std::size_t Size() const { return list_.Size(); }

 private:
  ComponentList list_;
};

}  // namespace engine
