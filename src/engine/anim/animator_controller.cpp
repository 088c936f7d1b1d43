// Reading controller and override files, and the clips they name from the same folder.
// Every problem is reported with its file and JSON path; a controller with any problem is not built.
#include "engine/anim/animator_controller.h"

#include <map>

#include "engine/anim/anim_asset_file.h"

namespace engine {
namespace {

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
    if (auto it = clips_.find(name); it != clips_.end()) {
      // A clip that failed has told its own problems already; this use only says where it was named.
      if (!it->second) in_.Error(jsonPath, "animation clip \"" + name + "\" cannot be used");
      return it->second;
    }
    auto clip =
        std::static_pointer_cast<const AnimationClip>(in_.LoadBeside(name, AnimationClip::Kind(), jsonPath));
    clips_.emplace(name, clip);
    return clip;
  }

 private:
  AnimAssetFile& in_;
  std::map<std::string, std::shared_ptr<const AnimationClip>> clips_;
};

void ReadState(AnimAssetFile& in, ClipCache& clips, const std::string& name, const Json& j,
               const std::string& at, AnimatorState& state) {
  state.name = name;
  if (name == "any") in.Error(at, "\"any\" stands for every state in transitions and cannot name one");
  if (name.empty()) in.Error(at, "a state needs a name");
  if (!in.ExpectObject(j, at, "a state { \"clip\", \"speed\", \"loop\" }", {"clip", "speed", "loop"})) return;
  if (in.ReadOptional(j, at, "clip", state.clipName) && !state.clipName.empty()) {
    state.clip = clips.Get(state.clipName, at + "/clip");
  }
  if (in.ReadOptional(j, at, "speed", state.speed) && state.speed < 0) {
    in.Error(at + "/speed", "a state's speed is not negative");
  }
  if (j.contains("loop")) {
    bool loop = false;
    if (in.Read(j["loop"], at + "/loop", loop)) state.loop = loop;
  }
}

}  // namespace

const AssetKind& AnimatorController::Kind() {
  static const AssetKind kind{"animation controller", &LoadControllerAsset};
  return kind;
}

std::shared_ptr<const AnimatorController> AnimatorController::Load(const Json& doc, const std::string& file,
                                                                   std::vector<LoadError>& errors) {
  AnimAssetFile in(file, errors);
  if (!in.ExpectObject(doc, "",
                       "a controller { \"states\", \"defaultState\", \"triggers\", \"transitions\" }",
                       {"states", "defaultState", "triggers", "transitions"}))
    return nullptr;
  auto controller = std::make_shared<AnimatorController>();
  controller->file_ = file;
  ClipCache clips(in);

  if (!doc.contains("states") || !doc["states"].is_object() || doc["states"].empty()) {
    in.Error(doc.contains("states") ? "/states" : "",
             "a controller needs \"states\": { \"NAME\": { \"clip\": ... }, ... } with at least one state");
  } else {
    for (auto it = doc["states"].begin(); it != doc["states"].end(); ++it) {
      AnimatorState state;
      ReadState(in, clips, it.key(), it.value(), "/states" + AnimAssetFile::Key(it.key()), state);
      controller->states_.push_back(std::move(state));
    }
  }

  if (doc.contains("triggers")) {
    const Json& list = doc["triggers"];
    if (!list.is_array()) in.Error("/triggers", "\"triggers\" is a list of names");
    for (std::size_t i = 0; list.is_array() && i < list.size(); ++i) {
      const std::string at = "/triggers" + IndexSuffix(i);
      std::string name;
      if (!in.Read(list[i], at, name)) continue;
      if (name.empty() || controller->FindTrigger(name) >= 0) {
        in.Error(at, "trigger names are unique and not empty");
        continue;
      }
      controller->triggers_.push_back(std::move(name));
    }
  }

  if (doc.contains("defaultState")) {
    std::string name;
    if (in.Read(doc["defaultState"], "/defaultState", name)) {
      controller->defaultState_ = controller->FindState(name);
      if (controller->defaultState_ < 0) {
        in.Error("/defaultState", "no state \"" + name + "\"");
        controller->defaultState_ = 0;
      }
    }
  }

  if (doc.contains("transitions")) {
    const Json& list = doc["transitions"];
    if (!list.is_array()) in.Error("/transitions", "\"transitions\" is a list");
    for (std::size_t i = 0; list.is_array() && i < list.size(); ++i) {
      const std::string at = "/transitions" + IndexSuffix(i);
      const Json& j = list[i];
      if (!in.ExpectObject(j, at, "a transition { \"from\", \"to\", \"trigger\", \"exitTime\" }",
                           {"from", "to", "trigger", "exitTime"}))
        continue;
      AnimatorTransition t;
      std::string from = "any", to, trigger;
      if (!j.contains("to")) in.Error(at, "a transition needs \"to\"");
      if (in.ReadOptional(j, at, "from", from) && from != "any") {
        t.from = controller->FindState(from);
        if (t.from < 0) in.Error(at + "/from", "no state \"" + from + "\" (or \"any\")");
      }
      if (j.contains("to") && in.Read(j["to"], at + "/to", to)) {
        t.to = controller->FindState(to);
        if (t.to < 0) in.Error(at + "/to", "no state \"" + to + "\"");
      }
      if (j.contains("trigger") && in.Read(j["trigger"], at + "/trigger", trigger)) {
        t.trigger = controller->FindTrigger(trigger);
        if (t.trigger < 0) in.Error(at + "/trigger", "no trigger \"" + trigger + "\" in \"triggers\"");
      }
      if (in.ReadOptional(j, at, "exitTime", t.exitTime) && j.contains("exitTime") && t.exitTime < 0) {
        in.Error(at + "/exitTime", "an exit time is not negative");
      }
      if (!j.contains("trigger") && !j.contains("exitTime")) {
        in.Error(at, "a transition goes on a \"trigger\", after an \"exitTime\", or both");
      }
      controller->transitions_.push_back(t);
    }
  }

  if (!in.Ok()) return nullptr;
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
  static const AssetKind kind{"animator override", &LoadOverrideAsset};
  return kind;
}

// Known from the start, so that a controller or an override named where another kind of asset is expected
// is told as one.
[[maybe_unused]] static const bool kControllerKindsKnown =
    RegisterAssetKind(AnimatorController::Kind()) && RegisterAssetKind(AnimatorOverride::Kind());

std::shared_ptr<const AnimatorOverride> AnimatorOverride::Load(const Json& doc, const std::string& file,
                                                               std::vector<LoadError>& errors) {
  AnimAssetFile in(file, errors);
  if (!in.ExpectObject(doc, "", "an override { \"controller\", \"clips\" }", {"controller", "clips"}))
    return nullptr;
  std::string controllerName;
  if (!doc.contains("controller")) {
    in.Error("", "an override names the \"controller\" whose clips it replaces");
    return nullptr;
  }
  if (!in.Read(doc["controller"], "/controller", controllerName)) return nullptr;
  auto base = std::static_pointer_cast<const AnimatorController>(
      in.LoadBeside(controllerName, AnimatorController::Kind(), "/controller"));
  if (!base) return nullptr;

  auto controller = std::make_shared<AnimatorController>(*base);
  if (doc.contains("clips")) {
    const Json& clipsJson = doc["clips"];
    if (!clipsJson.is_object())
      in.Error("/clips", "\"clips\" maps a clip name of the controller to another clip");
    ClipCache clips(in);
    for (auto it = clipsJson.begin(); clipsJson.is_object() && it != clipsJson.end(); ++it) {
      const std::string at = "/clips" + AnimAssetFile::Key(it.key());
      std::string replacement;
      if (!in.Read(it.value(), at, replacement)) continue;
      bool used = false;
      for (AnimatorState& state : controller->states_) used = used || state.clipName == it.key();
      if (!used) {
        in.Error(at, "controller \"" + controllerName + "\" plays no clip \"" + it.key() + "\"");
        continue;
      }
      std::shared_ptr<const AnimationClip> clip = clips.Get(replacement, at);
      for (AnimatorState& state : controller->states_) {
        if (state.clipName == it.key()) state.clip = clip;
      }
    }
  }
  if (!in.Ok()) return nullptr;
  auto result = std::make_shared<AnimatorOverride>();
  result->controller_ = std::move(controller);
  return result;
}

}  // namespace engine
