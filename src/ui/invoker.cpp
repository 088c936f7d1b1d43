// The invoker's bookkeeping: pending calls join the waiting list at the next update, due calls run in order.
// What a call does is its target's.
#include "ui/invoker.h"

#include <algorithm>

#include "engine/core/routine.h"
#include "engine/core/world.h"
#include "engine/scene/registry.h"

namespace railshot {

void Invoker::Declare(engine::TypeBuilder<Invoker>& t) {
  t.RS_RUNTIME(fRealTimeLastFrame).RS_RUNTIME(fRealDeltaTime);
  t.Computed("invokeList", "int", [](const Invoker& i) { return static_cast<int>(i.invokeList.size()); })
      .Computed("invokeListPendingAddition", "int",
                [](const Invoker& i) { return static_cast<int>(i.invokeListPendingAddition.size()); })
      .Computed("invokeListExecuted", "int",
                [](const Invoker& i) { return static_cast<int>(i.invokeListExecuted.size()); });
}

Invoker::InvokableItem::InvokableItem(Invokable f, float delaySeconds, const engine::World& world)
    : func(f),
      executeAtTime(world.time().GameTime() == 0
                        ? static_cast<double>(delaySeconds)
                        : world.time().RealTime() + static_cast<double>(delaySeconds)) {}

Invoker& Invoker::Instance(engine::World& world) {
  if (!instance_) {
    // A helper, not a game object: it keeps its plain name and takes none of the scene's run-time numbers,
    // whenever a screen first needs it.
    engine::GameObject& o = world.CreateHelperObject("_TavrelInvoker");
    instance_ = &o.AddComponent<Invoker>();
  }
  return *instance_;
}

void Invoker::InvokeDelayed(engine::World& world, Invokable func, float delaySeconds) {
  Instance(world).invokeListPendingAddition.emplace_back(func, delaySeconds, world);
}

void Invoker::Update(const engine::Frame&) {
  const float r = static_cast<float>(world().time().RealTime());
  fRealDeltaTime = r - fRealTimeLastFrame;
  fRealTimeLastFrame = r;
  invokeList.insert(invokeList.end(), invokeListPendingAddition.begin(), invokeListPendingAddition.end());
  invokeListPendingAddition.clear();
  // A call may schedule more: those land in the pending list, so this walk never sees its list change.
  for (std::size_t i = 0; i < invokeList.size(); ++i) {
    const InvokableItem item = invokeList[i];
    // The clocks' allowance for sums of frame deltas: a call due after d seconds runs after exactly d seconds
    // of frames, whatever frame scheduled it.
    if (world().time().RealTime() + engine::Scheduler::kWaitTolerance >= item.executeAtTime) {
      if (item.func) item.func();
      invokeListExecuted.push_back(item);
    }
  }
  for (const InvokableItem& done : invokeListExecuted) {
    auto it = std::find(invokeList.begin(), invokeList.end(), done);
    if (it != invokeList.end()) invokeList.erase(it);
  }
  invokeListExecuted.clear();
}

}  // namespace railshot
