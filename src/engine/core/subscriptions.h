// Owned event subscriptions: everything a listener subscribed, dropped together when it goes, so a forgotten
// unsubscribe can no longer leave a static event calling into a removed component.
// The events themselves are event.h's; when a component goes is the world's.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/ref.h"

namespace engine {

/// A list of (event, callback) pairs that unsubscribes every callback on Clear and on destruction.
class Subscriptions {
 public:
  Subscriptions() = default;
  Subscriptions(const Subscriptions&) = delete;
  Subscriptions& operator=(const Subscriptions&) = delete;
  ~Subscriptions() { Clear(); }

  /// Subscribes `Method` of `listener` to an event that outlives every listener (a static event).
  template <auto Method, class T, class... Args>
  void Add(Event<Args...>& event, T* listener) {
    event.template Subscribe<Method>(listener);
    entries_.push_back({&event, listener, &Drop<Method, T, Args...>, nullptr});
  }
  /// Subscribes `Method` of `listener` to an event held by an object whose liveness `sourceLife` tells (an
  /// event of another component): when that one is gone first, there is nothing left to unsubscribe from.
  template <auto Method, class T, class... Args>
  void Add(Event<Args...>& event, T* listener, std::shared_ptr<LifeToken> sourceLife) {
    event.template Subscribe<Method>(listener);
    entries_.push_back({&event, listener, &Drop<Method, T, Args...>, std::move(sourceLife)});
  }
  /// Unsubscribes everything, newest first.
  void Clear() {
    while (!entries_.empty()) {
      Entry e = std::move(entries_.back());
      entries_.pop_back();
      if (!e.sourceLife || e.sourceLife->alive) e.drop(e.event, e.listener);
    }
  }
  /// Number of subscriptions held.
  std::size_t Count() const { return entries_.size(); }

 private:
  struct Entry {
    void* event;
    void* listener;
    void (*drop)(void* event, void* listener);
    std::shared_ptr<LifeToken> sourceLife;  // null for events that outlive every listener
  };
  template <auto Method, class T, class... Args>
  static void Drop(void* event, void* listener) {
    static_cast<Event<Args...>*>(event)->template Unsubscribe<Method>(static_cast<T*>(listener));
  }

  std::vector<Entry> entries_;
};

}  // namespace engine
