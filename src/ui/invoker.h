// Delayed parameterless calls counted in real time, unaffected by slow motion (a screen that opens later).
// One per scene, made on first use; calls still waiting when the scene goes are dropped with it.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/scene/declare.h"

namespace engine {
class World;
}  // namespace engine

namespace railshot {

/// A bound method with no arguments and no result.
using Invokable = engine::Delegate<>;

/// Calls bound methods after a number of seconds of real time.
class Invoker : public engine::Component {
 public:
  /// One waiting call.
  struct InvokableItem {
    Invokable func;
    /// Seconds of real time since the application started, in the clocks' double precision: a float would
    /// round a due time late by several frames' worth of allowance once the game has run a few minutes.
    double executeAtTime = 0;
    /// Builds the item for a call `delaySeconds` from now (from the start while game time is still 0).
    InvokableItem(Invokable f, float delaySeconds, const engine::World& world);
    friend bool operator==(const InvokableItem& a, const InvokableItem& b) {
      return a.func == b.func && a.executeAtTime == b.executeAtTime;
    }
  };

  static void Declare(engine::TypeBuilder<Invoker>& t);

  /// The scene's invoker, made in the current scene when there is none (or its object is gone).
  static Invoker& Instance(engine::World& world);
  /// Schedules `func` once, `delaySeconds` of real time from now.
  static void InvokeDelayed(engine::World& world, Invokable func, float delaySeconds);
  /// Real time between the last two updates.
  float RealDeltaTime() const { return fRealDeltaTime; }

  /// Every frame: runs the calls that are due, in the order they were scheduled.
  void Update(const engine::Frame& f) override;

 private:
  static inline engine::Ref<Invoker> instance_;

  float fRealTimeLastFrame = 0;
  float fRealDeltaTime = 0;
  std::vector<InvokableItem> invokeList;
  std::vector<InvokableItem> invokeListPendingAddition;
  std::vector<InvokableItem> invokeListExecuted;
};

}  // namespace railshot
