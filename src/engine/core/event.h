// Events: ordered callback lists that stay consistent while they are being raised.
// Callbacks are delegates (an object and a member function), so subscribing allocates nothing per raise.
#pragma once

#include <cstddef>
#include <vector>

namespace engine {

/// A callable bound to an object and a member function, or to a free function; comparable for removal.
template <class... Args>
class Delegate {
 public:
  using Thunk = void (*)(void*, Args...);

  Delegate() = default;

  /// Binds `Method` of `object`.
  template <auto Method, class T>
  static Delegate Bind(T* object) {
    Delegate d;
    d.object_ = object;
    d.thunk_ = [](void* o, Args... args) { (static_cast<T*>(o)->*Method)(args...); };
    d.key_ = &KeyFor<Method>;
    return d;
  }

  /// Binds a free function.
  template <void (*Function)(Args...)>
  static Delegate Bind() {
    Delegate d;
    d.thunk_ = [](void*, Args... args) { Function(args...); };
    d.key_ = &KeyFor<Function>;
    return d;
  }

  void operator()(Args... args) const { thunk_(object_, args...); }
  explicit operator bool() const { return thunk_ != nullptr; }
  friend bool operator==(const Delegate& a, const Delegate& b) {
    return a.object_ == b.object_ && a.key_ == b.key_;
  }
  void* Object() const { return object_; }

 private:
  // One distinct function per bound target gives a stable identity to compare by.
  template <auto Target>
  static void KeyFor() {}

  void* object_ = nullptr;
  Thunk thunk_ = nullptr;
  void (*key_)() = nullptr;
};

/// An ordered list of callbacks. Subscribing or unsubscribing during a raise is safe: a callback removed
/// during the raise is not called afterwards, one added is not called in that raise.
template <class... Args>
class Event {
 public:
  using Callback = Delegate<Args...>;

  /// Appends a callback.
  void Subscribe(Callback cb) { entries_.push_back(cb); }
  /// Binds and appends `Method` of `object`.
  template <auto Method, class T>
  void Subscribe(T* object) {
    Subscribe(Callback::template Bind<Method>(object));
  }
  /// Removes the first matching callback; does nothing when there is none.
  void Unsubscribe(const Callback& cb) {
    for (auto& e : entries_) {
      if (e && e == cb) {
        e = Callback{};
        ++removed_;
        break;
      }
    }
    if (raising_ == 0) Compact();
  }
  template <auto Method, class T>
  void Unsubscribe(T* object) {
    Unsubscribe(Callback::template Bind<Method>(object));
  }

  /// Calls every callback in subscription order; nothing happens with no subscribers.
  void Raise(Args... args) {
    ++raising_;
    const std::size_t count = entries_.size();
    for (std::size_t i = 0; i < count; ++i) {
      // Copy: a callback may subscribe and so move the storage.
      Callback cb = entries_[i];
      if (cb) cb(args...);
    }
    if (--raising_ == 0) Compact();
  }

  /// Number of live subscribers.
  std::size_t Count() const { return entries_.size() - removed_; }
  /// True when nobody listens.
  bool Empty() const { return entries_.size() == removed_; }
  /// Drops every subscriber (for tests and shutdown).
  void Clear() {
    if (raising_ == 0) {
      entries_.clear();
      removed_ = 0;
    } else {
      for (auto& e : entries_) {
        if (e) ++removed_;
        e = Callback{};
      }
    }
  }

 private:
  void Compact() {
    if (removed_ == 0) return;
    std::erase_if(entries_, [](const Callback& c) { return !c; });
    removed_ = 0;
  }

  std::vector<Callback> entries_;
  std::size_t removed_ = 0;
  int raising_ = 0;
};

}  // namespace engine
