// Animator controllers (named states that play clips, triggers, transitions) and override sets that swap
// a controller's clips by name, both read from asset files. Running them is the animator's job.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/animation_clip.h"
#include "engine/core/json.h"
#include "engine/scene/field_traits.h"

namespace engine {

/// One state of a controller: the clip it plays and how.
struct AnimatorState {
  std::string name;
  std::string clipName;                       ///< as the file names it; empty for a state without a clip
  std::shared_ptr<const AnimationClip> clip;  ///< null: the state holds whatever pose there is
  float speed = 1;                            ///< clip seconds per animator second
  std::optional<bool> loop;                   ///< the state's own choice; else the clip's

  /// Whether the state plays its clip over and over.
  bool Loops() const { return loop.value_or(clip && clip->Loop()); }
  /// The clip's length in seconds, 0 without a clip.
  float Length() const { return clip ? clip->Length() : 0.0f; }
};

/// A way from one state (or any) to another, taken on a trigger, after an exit time, or when both hold.
struct AnimatorTransition {
  /// `from` of a transition that leaves any state (except its own target).
  static constexpr int kAnyState = -1;

  int from = kAnyState;    ///< state index, or kAnyState
  int to = 0;              ///< state index
  int trigger = -1;        ///< trigger index, or -1 for none
  float exitTime = -1;     ///< clip lengths after which it may go, or below 0 for none
  float duration = 0.15f;  ///< seconds of the animator's clock over which the poses cross-fade; 0 cuts

  bool HasExitTime() const { return exitTime >= 0; }
};

/// A shared, read-only controller: states, triggers and transitions in file order.
class AnimatorController {
 public:
  /// The asset kind "animation controller".
  static const AssetKind& Kind();
  /// Builds a controller and the clips it names (files beside it); problems go to `errors`.
  static std::shared_ptr<const AnimatorController> Load(const Json& doc, const std::string& file,
                                                        std::vector<LoadError>& errors);

  /// The file it was read from.
  const std::string& File() const { return file_; }
  const std::vector<AnimatorState>& States() const { return states_; }
  /// Index of the state an animator starts in.
  int DefaultState() const { return defaultState_; }
  /// Index of a state by name, or -1.
  int FindState(std::string_view name) const;
  const std::vector<std::string>& Triggers() const { return triggers_; }
  /// Index of a trigger by name, or -1.
  int FindTrigger(std::string_view name) const;
  /// In file order: the first one that holds is taken.
  const std::vector<AnimatorTransition>& Transitions() const { return transitions_; }

 private:
  friend class AnimatorOverride;

  std::string file_;
  std::vector<AnimatorState> states_;
  int defaultState_ = 0;
  std::vector<std::string> triggers_;
  std::vector<AnimatorTransition> transitions_;
};

/// A controller with some of its clips replaced by name, for objects that share a controller's logic but
/// play their own clips.
class AnimatorOverride {
 public:
  /// The asset kind "animator override".
  static const AssetKind& Kind();
  /// Builds the override, its controller and the replacement clips (files beside it).
  static std::shared_ptr<const AnimatorOverride> Load(const Json& doc, const std::string& file,
                                                      std::vector<LoadError>& errors);

  /// The controller with the replacements in place; an animator with this override runs it.
  const AnimatorController& Controller() const { return *controller_; }
  /// The file of the controller that the override was made for.
  const std::string& BaseFile() const { return controller_->File(); }

 private:
  std::shared_ptr<const AnimatorController> controller_;
};

}  // namespace engine
