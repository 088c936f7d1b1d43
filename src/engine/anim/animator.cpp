// The animator's frame step: transitions, clip time, the pose and the crossed events; and the load-time check
// that every clip target and event operation exists on the animator's object.
#include "engine/anim/animator.h"

#include <fmt/core.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "engine/core/game_object.h"
#include "engine/core/routine.h"
#include "engine/core/world.h"
#include "engine/scene/loader.h"

namespace engine {
namespace {

// The routines' tolerance: a time counts as reached within a microsecond, so 0.3 s at 1/60 s per frame
// is 18 frames whatever the float sums round to.
constexpr double kEps = Scheduler::kWaitTolerance;

std::string SameFile(const std::string& file) {
  return std::filesystem::path(file).lexically_normal().string();
}

std::filesystem::path Folder(const std::string& file) {
  return std::filesystem::path(file).lexically_normal().parent_path();
}

const OpInfo* FindEventOp(const GameObject& object, const std::string& function, Component** owner) {
  for (const auto& c : object.Components()) {
    if (!c->Life()->alive || !c->Type()) continue;
    if (const OpInfo* op = c->Type()->FindOp(function)) {
      *owner = c.get();
      return op;
    }
  }
  return nullptr;
}

// Whether the event's arguments suit the operation's signature ("(string, int)"), so that a wrong call is
// found when the scene loads rather than when the clip gets there.
bool ArgsFit(const OpInfo& op, const Json& args) {
  if (static_cast<std::size_t>(op.arity) != args.size()) return false;
  std::string_view rest(op.signature);
  rest = rest.substr(1, rest.size() - 2);
  for (const Json& arg : args) {
    const std::size_t comma = rest.find(", ");
    const std::string_view type = rest.substr(0, comma);
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 2);
    const bool fits = type == "bool"    ? arg.is_boolean()
                      : type == "int"   ? arg.is_number_integer()
                      : type == "float" ? arg.is_number()
                                        : arg.is_string();
    if (!fits) return false;
  }
  return true;
}

}  // namespace

void Animator::Declare(TypeBuilder<Animator>& t) {
  t.RS_FIELD(controller)
      .RS_FIELD(overrides)
      .RS_FIELD(updateMode)
      .RS_FIELD(speed)
      .Min(0)
      .Computed("state", "string",
                [](const Animator& a) -> const std::string& { return a.CurrentStateName(); })
      .Computed("stateTime", "float",
                [](const Animator& a) { return FloatJson(static_cast<float>(a.StateTime())); })
      .RS_OP(SetTrigger)
      .RS_OP(ResetTrigger)
      .RS_OP(Play)
      .RS_OP(Rebind)
      .Op("SetOverrides", &Animator::SetOverridesAsset)
      .Check(&Animator::CheckSceneData);
}

void Animator::OnSceneLoaded() {
  if (gameObject().ActiveInHierarchy() || !Controller()) return;
  Rebind();
  boundAtLoad_ = true;
}

void Animator::Awake() {
  const AnimatorController* ctl = Controller();
  const bool bound = boundAtLoad_ && BoundController() == ctl && boundOverrides_.Get() == overrides.Get();
  boundAtLoad_ = false;
  if (!ctl) return;
  // The clips' targets are found under the object as it is now, unless the load bound them just before.
  if (!bound) Rebind();
  if (state_ < 0) Enter(ctl->DefaultState());
}

void Animator::Animate(const Frame& f) {
  FollowController();
  const AnimatorController* ctl = Controller();
  if (!ctl) return;
  if (bindings_.size() != ctl->States().size()) Rebind();
  if (state_ < 0 || state_ >= static_cast<int>(ctl->States().size())) Enter(ctl->DefaultState());

  const AnimatorTransition* next = FindTransition();
  if (next && eventsFrom_ < 0) {
    // Entered by Play since the last step: its time-0 events are owed even if it is left at once.
    if (!FireEvents(0)) return;
    next = FindTransition();
  }
  if (next) {
    if (next->trigger >= 0) triggers_[static_cast<std::size_t>(next->trigger)] = 0;
    const int from = state_;
    const double fromTime = time_;
    const bool wasBlending = blending_;
    Enter(next->to);
    BeginBlend(from, fromTime, next->duration, wasBlending);
  }

  const AnimatorState& state = ctl->States()[static_cast<std::size_t>(state_)];
  const float delta = updateMode == AnimatorUpdateMode::UnscaledTime ? f.realDt : f.dt;
  time_ += static_cast<double>(delta) * speed * state.speed;
  if (blending_) {
    blendElapsed_ += delta;
    // Ends on the frame its duration is reached, within the routines' tolerance, on exactly the new pose.
    if (blendElapsed_ + kEps >= blendDuration_) blending_ = false;
  }
  if (!blending_) {
    ApplyState(state_, time_);
  } else {
    bones_.clear();
    if (fromState_ >= 0) {
      AppendBones(fromState_, bones_);
    } else {
      for (const BonePose& p : snapshot_) bones_.push_back(p.bone);
    }
    AppendBones(state_, bones_);
    if (fromState_ >= 0) {
      fromTime_ +=
          static_cast<double>(delta) * speed * ctl->States()[static_cast<std::size_t>(fromState_)].speed;
      ApplyState(fromState_, fromTime_);
      ReadPose(bones_, fromPose_);
    } else {
      fromPose_ = snapshot_;
    }
    ApplyState(state_, time_);
    ReadPose(bones_, toPose_);
    const float w = static_cast<float>(blendElapsed_ / blendDuration_);
    for (const BonePose& to : toPose_) {
      // Matched by object, so that an object added below or removed during the fade is simply not blended.
      const auto from = std::find_if(fromPose_.begin(), fromPose_.end(),
                                     [&](const BonePose& p) { return p.bone.Get() == to.bone.Get(); });
      if (from == fromPose_.end()) continue;
      const Quat b = glm::dot(from->rotation, to.rotation) < 0 ? -to.rotation : to.rotation;
      to.bone->SetLocalPosition(LerpUnclamped(from->position, to.position, w));
      to.bone->SetLocalRotation(glm::normalize(from->rotation * (1 - w) + b * w));
      to.bone->SetLocalScale(LerpUnclamped(from->scale, to.scale, w));
    }
  }
  // After the pose, so that an event sees the values of its own time.
  FireEvents(time_);
}

void Animator::SetTrigger(const std::string& name) {
  const AnimatorController* ctl = Controller();
  const int index = ctl ? ctl->FindTrigger(name) : -1;
  if (index < 0) {
    ReportOnce("trigger:" + name, "no trigger \"" + name + "\" in the controller");
    return;
  }
  triggers_.resize(std::max(triggers_.size(), ctl->Triggers().size()));
  triggers_[static_cast<std::size_t>(index)] = 1;
  world().trace().Event("anim.trigger", [&](auto& j) {
    j["animator"] = engine::TracePath(transform());
    j["trigger"] = name;
  });
}

void Animator::ResetTrigger(const std::string& name) {
  const AnimatorController* ctl = Controller();
  const int index = ctl ? ctl->FindTrigger(name) : -1;
  if (index >= 0 && static_cast<std::size_t>(index) < triggers_.size())
    triggers_[static_cast<std::size_t>(index)] = 0;
}

void Animator::Play(const std::string& state) {
  const AnimatorController* ctl = Controller();
  const int index = ctl ? ctl->FindState(state) : -1;
  if (index < 0) {
    ReportOnce("state:" + state, "no state \"" + state + "\" in the controller");
    return;
  }
  Enter(index);
}

void Animator::PlayDefaultState() {
  const AnimatorController* ctl = Controller();
  if (ctl && state_ != ctl->DefaultState()) Enter(ctl->DefaultState());
}

bool Animator::IsInState(std::string_view state) const { return state_ >= 0 && CurrentStateName() == state; }

void Animator::Rebind() {
  bindings_.clear();
  boundController_ = controller;
  boundOverrides_ = overrides;
  const AnimatorController* ctl = Controller();
  if (!ctl) return;
  bindings_.resize(ctl->States().size());
  std::size_t driven = 0;
  for (std::size_t i = 0; i < bindings_.size(); ++i) {
    if (const AnimationClip* clip = ctl->States()[i].clip.get()) bindings_[i].Bind(*clip, gameObject());
    driven += bindings_[i].TransformCount();
  }
  // A fade moves at most every bone some state drives: with room for all of them now, the first fades of a
  // level do not allocate in the middle of play.
  bones_.reserve(driven);
  snapshot_.reserve(driven);
  fromPose_.reserve(driven);
  toPose_.reserve(driven);
  triggers_.reserve(ctl->Triggers().size());
}

void Animator::SetOverrides(AssetRef<AnimatorOverride> set) {
  overrides = std::move(set);
  FollowController();
}

bool Animator::SetOverridesAsset(const std::string& name) {
  if (name.empty()) {
    SetOverrides({});
    return true;
  }
  std::vector<LoadError> errors;
  auto asset = std::static_pointer_cast<const AnimatorOverride>(
      world().Loader().Asset(name, AnimatorOverride::Kind(), errors));
  if (!asset) {
    ReportOnce("overrides:" + name, "SetOverrides: cannot use \"" + name + "\"");
    return false;
  }
  SetOverrides({name, std::move(asset)});
  return true;
}

void Animator::FollowController() {
  const AnimatorController* was = BoundController();
  const AnimatorController* now = Controller();
  if (was == now) return;
  const bool inState = was && state_ >= 0 && state_ < static_cast<int>(was->States().size());
  const std::string state = inState ? was->States()[static_cast<std::size_t>(state_)].name : std::string();
  std::vector<std::string> latched;
  if (was) {
    for (std::size_t i = 0; i < triggers_.size() && i < was->Triggers().size(); ++i) {
      if (triggers_[i]) latched.push_back(was->Triggers()[i]);
    }
  }
  Rebind();
  blending_ = false;  // state indices of the old controller mean nothing to the new one: cut
  if (!now) return;
  triggers_.assign(now->Triggers().size(), 0);
  for (const std::string& name : latched) {
    if (const int i = now->FindTrigger(name); i >= 0) triggers_[static_cast<std::size_t>(i)] = 1;
  }
  if (!inState) return;  // not yet in a state: the next step enters the default one
  // The same state goes on at the same time, its events not fired twice; only what it plays has changed.
  if (const int index = now->FindState(state); index >= 0) {
    state_ = index;
  } else {
    Enter(now->DefaultState());
  }
}

const AnimatorController* Animator::BoundController() const {
  return boundOverrides_ ? &boundOverrides_->Controller() : boundController_.Get();
}

const AnimatorController* Animator::Controller() const {
  return overrides ? &overrides->Controller() : controller.Get();
}

const std::string& Animator::CurrentStateName() const {
  static const std::string kNone;
  const AnimatorController* ctl = Controller();
  if (!ctl || state_ < 0 || state_ >= static_cast<int>(ctl->States().size())) return kNone;
  return ctl->States()[static_cast<std::size_t>(state_)].name;
}

double Animator::NormalizedTime() const {
  const AnimatorController* ctl = Controller();
  if (!ctl || state_ < 0 || state_ >= static_cast<int>(ctl->States().size())) return 0;
  const double length = ctl->States()[static_cast<std::size_t>(state_)].Length();
  return length > 0 ? time_ / length : 1;
}

void Animator::Enter(int state) {
  state_ = state;
  time_ = 0;
  eventsFrom_ = -1;
  ++entries_;
  blending_ = false;  // a jump cuts; a transition starts its fade after entering
}

void Animator::BeginBlend(int from, double fromTime, float duration, bool wasBlending) {
  if (!(duration > 0)) return;
  if (wasBlending) {
    // The pose the fade had reached is the one to fade from, held still: the bones hold it now. Only bones
    // a clip drives take part, so that whatever else moves the objects (their mover, physics) is left alone.
    bones_.clear();
    if (fromState_ >= 0) {
      AppendBones(fromState_, bones_);
    } else {
      for (const BonePose& p : snapshot_) bones_.push_back(p.bone);
    }
    AppendBones(from, bones_);
    AppendBones(state_, bones_);
    ReadPose(bones_, snapshot_);
    fromState_ = -1;
  } else {
    fromState_ = from;
    fromTime_ = fromTime;
  }
  blending_ = true;
  blendElapsed_ = 0;
  blendDuration_ = duration;
}

void Animator::ApplyState(int state, double time) {
  const AnimatorState& s = Controller()->States()[static_cast<std::size_t>(state)];
  if (!s.clip) return;
  const double length = s.Length();
  const double clipTime = s.Loops() && length > 0 ? std::fmod(time, length) : std::min(time, length);
  bindings_[static_cast<std::size_t>(state)].Apply(static_cast<float>(clipTime));
}

void Animator::AppendBones(int state, std::vector<Ref<Transform>>& out) const {
  bindings_[static_cast<std::size_t>(state)].AppendTransforms(out);
}

void Animator::ReadPose(const std::vector<Ref<Transform>>& bones, std::vector<BonePose>& out) {
  out.clear();
  for (const Ref<Transform>& bone : bones) {
    if (const Transform* t = bone.Get())
      out.push_back({bone, t->LocalPosition(), t->LocalRotation(), t->LocalScale()});
  }
}

const AnimatorTransition* Animator::FindTransition() const {
  const AnimatorController* ctl = Controller();
  const AnimatorState& state = ctl->States()[static_cast<std::size_t>(state_)];
  for (const AnimatorTransition& t : ctl->Transitions()) {
    // "any" never restarts its own target: a Close trigger while closing leaves the closing alone.
    if (t.from == AnimatorTransition::kAnyState ? t.to == state_ : t.from != state_) continue;
    if (t.trigger >= 0) {
      const auto i = static_cast<std::size_t>(t.trigger);
      if (i >= triggers_.size() || !triggers_[i]) continue;
    }
    if (t.HasExitTime() && time_ + kEps < static_cast<double>(t.exitTime) * state.Length()) continue;
    return &t;
  }
  return nullptr;
}

bool Animator::FireEvents(double upTo) {
  const double from = eventsFrom_;
  eventsFrom_ = upTo;
  const AnimatorState& state = Controller()->States()[static_cast<std::size_t>(state_)];
  if (!state.clip || state.clip->Events().empty()) return true;
  const std::vector<AnimationEvent>& events = state.clip->Events();
  const uint32_t entry = entries_;
  auto due = [&](double at) { return at > from + kEps && at <= upTo + kEps; };
  auto call = [&](const AnimationEvent& e) {
    Call(e);
    return entries_ == entry && IsActiveAndEnabled();
  };

  const double length = state.Length();
  if (!state.Loops() || length <= 0) {
    for (const AnimationEvent& e : events) {
      if (due(e.time) && !call(e)) return false;
    }
    return true;
  }
  // Cycle by cycle, so a frame that spans several cycles calls each cycle's events in time order. An
  // event of an earlier cycle than the one `from` lies in would lie at or before `from`.
  const auto first = static_cast<int64_t>(std::floor((std::max(from, 0.0) + kEps) / length));
  const auto last = static_cast<int64_t>(std::floor((upTo + kEps) / length));
  for (int64_t cycle = first; cycle <= last; ++cycle) {
    for (const AnimationEvent& e : events) {
      if (due(static_cast<double>(cycle) * length + e.time) && !call(e)) return false;
    }
  }
  return true;
}

void Animator::Call(const AnimationEvent& event) {
  Component* owner = nullptr;
  const OpInfo* op = FindEventOp(gameObject(), event.function, &owner);
  if (!op) {
    ReportOnce("event:" + event.function,
               "animation event " + event.function + ": no component on this object declares it");
    return;
  }
  const std::string error = op->call(*owner, event.args);
  if (!error.empty())
    ReportOnce("event:" + event.function, "animation event " + event.function + ": " + error);
}

void Animator::ReportOnce(const std::string& key, const std::string& message) {
  if (std::find(reported_.begin(), reported_.end(), key) != reported_.end()) return;
  reported_.push_back(key);
  fmt::print(stderr, "{}: Animator: {}\n", transform().Path(), message);
}

void Animator::CheckSceneData(const Animator& a, Validation& v) {
  const AnimatorController* ctl = a.Controller();
  if (!ctl) {
    v.Error(a, "controller", "an animator needs a controller (or an override that brings one)");
    return;
  }
  if (a.controller && a.overrides && SameFile(a.controller->File()) != SameFile(a.overrides->BaseFile())) {
    v.Error(a, "overrides",
            "the override replaces clips of " + a.overrides->BaseFile() + ", not of " + a.controller->File());
  }

  const char* field = a.overrides ? "overrides" : "controller";
  std::vector<const AnimationClip*> seen;
  for (const AnimatorState& state : ctl->States()) {
    const AnimationClip* clip = state.clip.get();
    if (!clip || std::find(seen.begin(), seen.end(), clip) != seen.end()) continue;
    seen.push_back(clip);
    const std::string clipName = std::filesystem::path(clip->File())
                                     .lexically_normal()
                                     .lexically_relative(Folder(ctl->File()))
                                     .replace_extension()
                                     .string();
    const std::string name = "clip \"" + clipName + "\" (state \"" + state.name + "\"): ";
    std::vector<std::string> problems;
    ClipBinding binding;
    binding.Bind(*clip, a.gameObject(), &problems);
    for (const std::string& p : problems) v.Error(a, field, name + p);
    for (const AnimationEvent& e : clip->Events()) {
      Component* owner = nullptr;
      const OpInfo* op = FindEventOp(a.gameObject(), e.function, &owner);
      if (!op) {
        v.Error(a, field,
                name + "the event at " + FloatJson(e.time).dump() + " s calls " + e.function +
                    ", which no component on this object declares");
      } else if (!ArgsFit(*op, e.args)) {
        v.Error(a, field,
                name + "the event at " + FloatJson(e.time).dump() + " s calls " + owner->Type()->Name() +
                    "." + e.function + op->signature + " with " + e.args.dump());
      }
    }
  }
}

}  // namespace engine
