// Liveness tokens and the references that game code keeps to objects, components and transforms.
// The world frees removed objects; a Ref only answers whether its target is still alive.
#pragma once

#include <memory>

#include "engine/core/assert.h"

namespace engine {

/// Shared between a scene object or component and every Ref to it; cleared when it is removed.
struct LifeToken {
  bool alive = true;
};

/// A reference that knows whether its target still exists. Empty or removed targets read as null.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  /// Refers to `target`, which must expose `Life()`, the shared liveness token.
  Ref(T* target) : ptr_(target), life_(target ? target->Life() : nullptr) {}
  template <class U>
  requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other)
      : ptr_(other.Unchecked()), life_(other.Token()) {}

  /// The target, or null when none is set or it has been removed.
  T* Get() const { return (ptr_ && life_->alive) ? ptr_ : nullptr; }
  /// True when a target is set and alive.
  explicit operator bool() const { return Get() != nullptr; }
  T* operator->() const {
    RS_ASSERT(Get(), "dereferencing a missing or removed object");
    return ptr_;
  }
  T& operator*() const { return *operator->(); }
  /// The raw pointer even when the target has been removed (identity only).
  T* Unchecked() const { return ptr_; }
  const std::shared_ptr<LifeToken>& Token() const { return life_; }

  friend bool operator==(const Ref& a, const Ref& b) { return a.Get() == b.Get(); }
  friend bool operator==(const Ref& a, const T* b) { return a.Get() == b; }

 private:
  T* ptr_ = nullptr;
  std::shared_ptr<LifeToken> life_;
};

}  // namespace engine
