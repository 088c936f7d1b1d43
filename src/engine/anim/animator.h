// The animator component: runs a controller on its object in the frame's animation step (states, triggers,
// transitions, clip events) on game or real time and writes the pose. The clips and the controller are shared
// assets.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/animation_clip.h"
#include "engine/anim/animator_controller.h"
#include "engine/core/component.h"
#include "engine/scene/asset_ref.h"
#include "engine/scene/registry.h"

namespace engine {

/// Which clock an animator advances on.
enum class AnimatorUpdateMode { Normal = 0, UnscaledTime = 1 };
inline std::span<const EnumEntry> EnumEntries(AnimatorUpdateMode) {
  static constexpr EnumEntry kEntries[] = {{"normal", 0}, {"unscaledTime", 1}};
  return kEntries;
}

/// Plays a controller's states on its object and the objects below it.
///
/// Each frame, in the animation step: a transition whose trigger and exit time hold is taken (one per frame,
/// the first in file order; the new state starts at time 0), the state time advances by the frame's delta ×
/// speed × the state's speed, the pose is written, and every clip event whose time was crossed is called, in
/// time order, once per loop cycle; events at time 0 count as crossed on entering the state. A transition
/// with a duration cross-fades the bones (rotations along the shorter arc, positions and scales linearly)
/// over that many seconds of the animator's clock while the outgoing state runs on unseen (its events no
/// longer fire); a transition during a fade starts from the pose the fade had reached; Play cuts. A disabled
/// animator, or one whose object is inactive, does nothing and so holds its pose; when it takes part again it
/// goes on in the same state at the same time. Screens and the health bar run on real time ("unscaledTime"),
/// so their panels keep their pace in slow motion.
class Animator : public Component {
 public:
  /// Fields controller, overrides, updateMode, speed; watchable state and stateTime; the operations below.
  static void Declare(TypeBuilder<Animator>& t);

  /// When created: enters the default state (unless Play chose one already) and binds the clips' targets.
  void Awake() override;
  /// While the scene loads, one that is not awake yet binds its clips' targets, so that waking it in play
  /// (a screen opening) allocates nothing.
  void OnSceneLoaded() override;
  /// The animation step: transitions, time, pose, events.
  void Animate(const Frame& f) override;

  /// Latches a trigger until a transition takes it and traces it (anim.trigger); an unknown name is only
  /// reported once on stderr.
  void SetTrigger(const std::string& name);
  /// Clears a latched trigger.
  void ResetTrigger(const std::string& name);
  /// Jumps to a state at time 0 (its time-0 events fire in the next animation step); unknown names are
  /// ignored with a message once on stderr.
  void Play(const std::string& state);
  /// Jumps to the controller's default state at time 0, unless it is already the current state.
  void PlayDefaultState();
  /// True when the current state has this name.
  bool IsInState(std::string_view state) const;
  /// Resolves the clips' targets again, after objects below the animator were added or renamed.
  void Rebind();
  /// Swaps the override set at run time (none: the controller's own clips). The clips are bound again at once
  /// and the current state (by name), its time and the latched triggers are kept, so the new clips drive the
  /// pose from the next animation step. A state the new controller lacks gives way to its default state.
  /// Writing `overrides` directly has the same effect at the next animation step.
  void SetOverrides(AssetRef<AnimatorOverride> set);
  /// The same by asset name ("anim/enemy_pistol"), "" for none; false, and nothing changed, when the asset
  /// cannot be read.
  bool SetOverridesAsset(const std::string& name);

  /// The controller it runs: the override's when one is set, else `controller`; null for none.
  const AnimatorController* Controller() const;
  /// The current state's name; empty before there is one.
  const std::string& CurrentStateName() const;
  /// Seconds of clip time since the current state was entered (not wrapped by loops).
  double StateTime() const { return time_; }
  /// State time in clip lengths (2.5 = halfway through the third cycle); 1 for a state without length.
  double NormalizedTime() const;

  /// The states, triggers and transitions it runs.
  AssetRef<AnimatorController> controller;
  /// Replaces clips of the controller by name; alone, it brings its own controller.
  AssetRef<AnimatorOverride> overrides;
  /// Game time (slowed by the time scale) or real time.
  AnimatorUpdateMode updateMode = AnimatorUpdateMode::Normal;
  /// Multiplies every state's pace; not negative.
  float speed = 1;

 private:
  /// A bone's local pose, as a cross-fade reads and writes it.
  struct BonePose {
    Ref<Transform> bone;
    Vec3 position;
    Quat rotation;
    Vec3 scale;
  };

  void Enter(int state);
  /// Starts the cross-fade of a transition just taken from `from` at `fromTime` (the state already entered).
  void BeginBlend(int from, double fromTime, float duration, bool wasBlending);
  /// Writes a state's clip at a state time (wrapped or held at its end).
  void ApplyState(int state, double time);
  /// Adds the bones a state's clip drives to `out`.
  void AppendBones(int state, std::vector<Ref<Transform>>& out) const;
  /// The local poses of these bones, those still there.
  static void ReadPose(const std::vector<Ref<Transform>>& bones, std::vector<BonePose>& out);
  /// Rebinds, keeping the state, its time and the triggers by name, when the controller to run is no longer
  /// the one the bindings were made for.
  void FollowController();
  const AnimatorController* BoundController() const;
  const AnimatorTransition* FindTransition() const;
  /// Calls the events due in (eventsFrom_, upTo]; false when an event changed the state or stopped the
  /// animator, so the caller goes no further this frame.
  bool FireEvents(double upTo);
  void Call(const AnimationEvent& event);
  void ReportOnce(const std::string& key, const std::string& message);
  static void CheckSceneData(const Animator& a, Validation& v);

  int state_ = -1;
  double time_ = 0;
  double eventsFrom_ = -1;  // events at or before this state time have fired; below 0 before entering
  uint32_t entries_ = 0;    // counts state entries, so event dispatch notices a Play from inside an event
  std::vector<uint8_t> triggers_;
  std::vector<ClipBinding> bindings_;  // one per state
  bool boundAtLoad_ = false;           // bound by OnSceneLoaded and not yet woken
  // What the bindings were made for, held so that its state and trigger names can be read after a swap.
  AssetRef<AnimatorController> boundController_;
  AssetRef<AnimatorOverride> boundOverrides_;
  std::vector<std::string> reported_;
  // The cross-fade under way: from the outgoing state, still running, or from a pose held when a transition
  // came during another fade.
  bool blending_ = false;
  int fromState_ = -1;  // below 0: from snapshot_
  double fromTime_ = 0;
  double blendElapsed_ = 0;
  double blendDuration_ = 0;
  std::vector<BonePose> snapshot_;
  std::vector<BonePose> fromPose_, toPose_;  // reused each frame
  std::vector<Ref<Transform>> bones_;        // what the fade moves: the bones either side drives
};

}  // namespace engine
