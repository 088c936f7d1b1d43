// Reading controller and override files, and the clips they name from the same folder.
// Every problem is reported with its file and JSON path; a controller with any problem is not built.
#include "engine/anim/animator_controller.h"

#include <map>

#include "engine/anim/anim_asset_file.h"
#include "engine/scene/asset_reader.h"

namespace engine {
namespace {

// Turns parsed JSON into shared, read-only controllers and overrides, with state and trigger names
// resolved to indices and clip names to clip pointers. The free functions here adapt the typed
// Load methods to the untyped signature an AssetKind holds. A controller is filled in a fixed
// order, states and triggers before the default state and the transitions, because the later parts
// look names up in the earlier ones. An override loads its controller, copies it and swaps clip
// pointers in the copy. Problems gather in one reader per file, whose Ok() decides at the end
// whether a result is handed out.
std::shared_ptr<const void> LoadControllerAsset(const Json& doc, const std::string& file,
                                                std::vector<LoadError>& errors) {
  return AnimatorController::Load(doc, file, errors);
}

std::shared_ptr<const void> LoadOverrideAsset(const Json& doc, const std::string& file,
                                              std::vector<LoadError>& errors) {
  return AnimatorOverride::Load(doc, file, errors);
}

// Clips named by one file, each read once even when several states play it.
class ClipCache {
 public:
  explicit ClipCache(AnimAssetFile& in) : in_(in) {}

  std::shared_ptr<const AnimationClip> Get(const std::string& name, const std::string& jsonPath) {
    // A failed load is kept as a null entry, so the file is not read again. When two states name a
    // broken clip, the first Get reports through LoadBeside and the second adds one error at its
    // own path.
    if (auto it = clips_.find(name); it != clips_.end()) {
      // A clip that failed has told its own problems already; this use only says where it was named.
      if (!it->second) in_.Error(jsonPath, "animation clip \"" + name + "\" cannot be used");
      return it->second;
    }
    // The cast is unchecked: it relies on LoadBeside returning an object of the kind asked for, or
    // null.
    auto clip =
        std::static_pointer_cast<const AnimationClip>(in_.LoadBeside(name, AnimationClip::Kind(), jsonPath));
    clips_.emplace(name, clip);
    return clip;
  }

 private:
  AnimAssetFile& in_;
  std::map<std::string, std::shared_ptr<const AnimationClip>> clips_;
};

void ReadState(AnimAssetFile& file, ClipCache& clips, const std::string& name, const Json& j,
               const std::string& at, AnimatorState& state) {
  state.name = name;
  if (name == "any") file.Error(at, "\"any\" stands for every state in transitions and cannot name one");
  if (name.empty()) file.Error(at, "a state needs a name");
  JsonObjectReader in(file, j, at, "a state", "{ \"clip\", \"speed\", \"loop\" }");
  if (in.Read("clip", state.clipName) && !state.clipName.empty()) {
    state.clip = clips.Get(state.clipName, in.PathOf("clip"));
  }
  if (in.Read("speed", state.speed) && state.speed < 0) {
    in.Error("/speed", "a state's speed is not negative");
  }
  bool loop = false;
  // The optional is filled only when the key is there, because absent must stay distinct from
  // false. Without the key Loops() asks the clip; with false the state plays once even if its clip
  // loops.
  if (in.Has("loop") && in.Read("loop", loop)) state.loop = loop;
}

void ReadTransition(AnimAssetFile& file, const AnimatorController& controller, const Json& j,
                    const std::string& at, AnimatorTransition& t) {
  JsonObjectReader in(file, j, at, "a transition",
                      "{ \"from\", \"to\", \"trigger\", \"exitTime\", \"duration\" }");
  if (!in.IsObject()) return;
  std::string from = "any", to, trigger;
  if (in.Read("from", from) && from != "any") {
    t.from = controller.FindState(from);
    // FindState's -1 for an unknown name equals kAnyState, so without this error a misspelt source
    // would become a transition from any state.
    if (t.from < 0) in.Error("/from", "no state \"" + from + "\" (or \"any\")");
  }
  if (in.Require("to", to)) {
    t.to = controller.FindState(to);
    if (t.to < 0) in.Error("/to", "no state \"" + to + "\"");
  }
  if (in.Has("trigger") && in.Read("trigger", trigger)) {
    t.trigger = controller.FindTrigger(trigger);
    if (t.trigger < 0) in.Error("/trigger", "no trigger \"" + trigger + "\" in \"triggers\"");
  }
  // The default of -1 means no exit time, so a negative value from the file would silently drop
  // the condition. 0 is allowed and does count as an exit time.
  if (in.Has("exitTime") && in.Read("exitTime", t.exitTime) && t.exitTime < 0) {
    in.Error("/exitTime", "an exit time is not negative");
  }
  if (in.Has("duration") && in.Read("duration", t.duration) && !(t.duration >= 0)) {
    in.Error("/duration", "a transition's duration is not negative");
  }
  // Tests for the keys, not the resolved values: a transition whose trigger name is unknown has
  // had its error already and does not get this one too.
  if (!in.Has("trigger") && !in.Has("exitTime")) {
    in.Error("", "a transition goes on a \"trigger\", after an \"exitTime\", or both");
  }
}

}  // namespace

const AssetKind& AnimatorController::Kind() {
  // A function-local static is built on the first call, so the registration below, which runs
  // during static initialisation, finds the kind ready.
  static const AssetKind kind{
      "animation controller", &LoadControllerAsset, {"states", "defaultState", "triggers", "transitions"}};
  return kind;
}

std::shared_ptr<const AnimatorController> AnimatorController::Load(const Json& doc, const std::string& file,
                                                                   std::vector<LoadError>& errors) {
  AnimAssetFile reader(file, errors);
  JsonObjectReader in(reader, doc, "", "a controller",
                      "{ \"states\", \"defaultState\", \"triggers\", \"transitions\" }");
  if (!in.IsObject()) return nullptr;
  auto controller = std::make_shared<AnimatorController>();
  controller->file_ = file;
  ClipCache clips(reader);

  if (const Json* states = in.Require("states")) {
    JsonObjectReader byName(reader, *states, "/states", "states by name",
                            "{ \"NAME\": { \"clip\": ... }, ... }");
    if (byName.IsObject() && byName.Members().empty())
      byName.Error("", "a controller needs at least one state");
    for (const auto& [name, state] : byName.Members()) {
      AnimatorState s;
      ReadState(reader, clips, name, state, byName.PathOf(name), s);
      controller->states_.push_back(std::move(s));
    }
  }

  if (const Json* list = in.List("triggers")) {
    for (std::size_t i = 0; i < list->size(); ++i) {
      const std::string at = "/triggers" + IndexSuffix(i);
      std::string name;
      if (!ReadValue(reader, (*list)[i], at, name)) continue;
      // FindTrigger sees the names accepted so far, so the later of two equal names is refused:
      // "hit", "jump", "hit" reports index 2. A duplicate could never be found by name, since the
      // search stops at the first match.
      if (name.empty() || controller->FindTrigger(name) >= 0) {
        reader.Error(at, "trigger names are unique and not empty");
        continue;
      }
      controller->triggers_.push_back(std::move(name));
    }
  }

  std::string defaultName;
  if (in.Has("defaultState") && in.Read("defaultState", defaultName)) {
    controller->defaultState_ = controller->FindState(defaultName);
    if (controller->defaultState_ < 0) {
      in.Error("/defaultState", "no state \"" + defaultName + "\"");
      controller->defaultState_ = 0;
    }
  }

  if (const Json* list = in.List("transitions")) {
    for (std::size_t i = 0; i < list->size(); ++i) {
      AnimatorTransition t;
      ReadTransition(reader, *controller, (*list)[i], "/transitions" + IndexSuffix(i), t);
      if ((*list)[i].is_object()) controller->transitions_.push_back(t);
    }
  }

  in.Finish();
  // Tested only here, after Finish, so that one load can tell the problems of all sections and
  // anything Finish reports still stops the build.
  if (!reader.Ok()) return nullptr;
  return controller;
}

int AnimatorController::FindState(std::string_view name) const {
  for (std::size_t i = 0; i < states_.size(); ++i) {
    if (states_[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

int AnimatorController::FindTrigger(std::string_view name) const {
  for (std::size_t i = 0; i < triggers_.size(); ++i) {
    if (triggers_[i] == name) return static_cast<int>(i);
  }
  return -1;
}

const AssetKind& AnimatorOverride::Kind() {
  static const AssetKind kind{"animator override", &LoadOverrideAsset, {"controller", "clips"}};
  return kind;
}

// Known from the start, so that a controller or an override named where another kind of asset is expected
// is told as one.
[[maybe_unused]] static const bool kControllerKindsKnown =
    RegisterAssetKind(AnimatorController::Kind()) && RegisterAssetKind(AnimatorOverride::Kind());

std::shared_ptr<const AnimatorOverride> AnimatorOverride::Load(const Json& doc, const std::string& file,
                                                               std::vector<LoadError>& errors) {
  AnimAssetFile reader(file, errors);
  JsonObjectReader in(reader, doc, "", "an override", "{ \"controller\", \"clips\" }");
  if (!in.IsObject()) return nullptr;
  // Both keys are taken before the controller is read: an override refused for its controller still has
  // its unknown keys told.
  const Json* clipsJson = in.Get("clips");
  std::string controllerName;
  if (!in.Require("controller", controllerName)) return nullptr;
  auto base = std::static_pointer_cast<const AnimatorController>(
      reader.LoadBeside(controllerName, AnimatorController::Kind(), "/controller"));
  if (!base) return nullptr;

  // The changes go into a copy, so the loaded controller keeps its own clips for whoever else
  // holds it. The copy keeps file_, which is how BaseFile() still names the base controller, and
  // it shares the clips that are not replaced.
  auto controller = std::make_shared<AnimatorController>(*base);
  if (clipsJson) {
    JsonObjectReader replacements(reader, *clipsJson, "/clips", "clip replacements",
                                  "{ \"CLIP\": \"OTHER_CLIP\", ... } of the controller's clips");
    ClipCache clips(reader);
    for (const auto& [name, value] : replacements.Members()) {
      const std::string at = replacements.PathOf(name);
      std::string replacement;
      if (!ReadValue(reader, value, at, replacement)) continue;
      bool used = false;
      // Matches on clipName, which the swap below leaves as the controller's file gave it. So
      // replacing A by B and B by A exchanges the two: after the first entry the state naming A
      // holds clip B but still matches A, and the second entry changes only states naming B.
      for (AnimatorState& state : controller->states_) used = used || state.clipName == name;
      if (!used) {
        std::string message = "controller \"" + controllerName + "\" plays no clip \"";
        message += name;
        message += '"';
        reader.Error(at, std::move(message));
        continue;
      }
      std::shared_ptr<const AnimationClip> clip = clips.Get(replacement, at);
      // A state without a loop setting of its own follows the new clip's Loop() from here on, and
      // its Length() is the new clip's.
      for (AnimatorState& state : controller->states_) {
        if (state.clipName == name) state.clip = clip;
      }
    }
  }
  in.Finish();
  if (!reader.Ok()) return nullptr;
  auto result = std::make_shared<AnimatorOverride>();
  result->controller_ = std::move(controller);
  return result;
}

}  // namespace engine
