// A test component that records its hooks into a shared log and carries one field of each common kind.
// Engine tests place it in fixture scenes to watch the frame order and the loader at work.
#pragma once

#include <string>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/world.h"
#include "engine/scene/registry.h"

namespace test {

enum class ProbeMode { calm = 0, wild = 1 };
inline std::span<const engine::EnumEntry> EnumEntries(ProbeMode) {
  static constexpr engine::EnumEntry kEntries[] = {{"calm", 0}, {"wild", 1}};
  return kEntries;
}

/// Every hook of every Probe, as "label:Hook" in the order they ran.
inline std::vector<std::string>& ProbeLog() {
  static std::vector<std::string> log;
  return log;
}

/// Records its hooks; subscribes to a static event while enabled.
class Probe : public engine::Component {
 public:
  static inline engine::Event<> OnStatic;

  static void Declare(engine::TypeBuilder<Probe>& t) {
    t.RS_FIELD(label)
        .RS_FIELD(count)
        .RS_FIELD(speed)
        .RS_FIELD(mode)
        .RS_FIELD(offset)
        .RS_FIELD(target)
        .RS_FIELD(other)
        .RS_FIELD(friends)
        .RS_FIELD(logUpdates)
        .RS_RUNTIME(_ticks)
        .RS_OP(Bump);
  }

  void Awake() override {
    Log("Awake");
    AwakeClocks().push_back(
        {world().time().GameTime(), world().time().RealTime(), world().time().FrameCount()});
  }
  struct Clocks {
    double game, real;
    uint64_t frame;
  };
  /// The clocks each Probe saw in its Awake.
  static std::vector<Clocks>& AwakeClocks() {
    static std::vector<Clocks> clocks;
    return clocks;
  }
  void OnEnable() override {
    Log("OnEnable");
    OnStatic.Subscribe<&Probe::Heard>(this);
  }
  void OnDisable() override {
    Log("OnDisable");
    OnStatic.Unsubscribe<&Probe::Heard>(this);
  }
  void Start() override { Log("Start"); }
  void Update(const engine::Frame&) override {
    ++_ticks;
    if (logUpdates) Log("Update");
    if (onUpdate) onUpdate(*this);
  }
  void LateUpdate(const engine::Frame&) override {
    if (logUpdates) Log("LateUpdate");
    if (onLateUpdate) onLateUpdate(*this);
  }
  void OnDestroy() override { Log("OnDestroy"); }
  void Bump(int by) { count += by; }
  void Heard() { ++heard; }

  void Log(const char* hook) { ProbeLog().push_back(label + ":" + hook); }

  std::string label = "probe";
  int count = 0;
  float speed = 1.5f;
  ProbeMode mode = ProbeMode::calm;
  engine::Vec3 offset{0, 0, 0};
  engine::Ref<engine::Transform> target;
  engine::Ref<Probe> other;
  std::vector<engine::Ref<Probe>> friends;
  bool logUpdates = true;
  int _ticks = 0;
  int heard = 0;
  std::function<void(Probe&)> onUpdate;      // set by tests
  std::function<void(Probe&)> onLateUpdate;  // set by tests
};

/// Registers the test component types (once).
inline void RegisterTestComponents() {
  auto& r = engine::Registry::Instance();
  r.Register<Probe>("Probe");
  r.AddStaticEvent("Probe.OnStatic", [] { return Probe::OnStatic.Count(); });
}

}  // namespace test
