// Reading clip files and writing their curves onto an object tree.
// Events are only kept here, in time order; the animator decides when they are due and calls them.
#include "engine/anim/animation_clip.h"

#include <algorithm>

#include "engine/anim/anim_asset_file.h"
#include "engine/anim/animatable.h"
#include "engine/core/game_object.h"
#include "engine/scene/registry.h"

namespace engine {
namespace {

std::shared_ptr<const void> LoadClipAsset(const Json& doc, const std::string& file,
                                          std::vector<LoadError>& errors) {
  return AnimationClip::Load(doc, file, errors);
}

// "localScale.x" and the like: the transform values that clips may drive, one axis per track.
bool ParseTransformProperty(const std::string& property, AnimationTrack& track) {
  struct Prefix {
    const char* name;
    AnimationTrack::Channel channel;
  };
  static constexpr Prefix kPrefixes[] = {{"localPosition.", AnimationTrack::Channel::LocalPosition},
                                         {"localScale.", AnimationTrack::Channel::LocalScale},
                                         {"localEulerAngles.", AnimationTrack::Channel::LocalEulerAngles}};
  for (const Prefix& p : kPrefixes) {
    const std::string_view prefix(p.name);
    if (property.size() != prefix.size() + 1 || property.compare(0, prefix.size(), prefix) != 0) continue;
    const char axis = property.back();
    if (axis < 'x' || axis > 'z') return false;
    track.channel = p.channel;
    track.axis = axis - 'x';
    return true;
  }
  return false;
}

// A property track names a registered type; a fresh instance (constructor defaults, no world) answers
// whether that type is Animatable and has the property, so a misspelt name is found when the clip loads.
void CheckPropertyTrack(AnimAssetFile& in, const std::string& at, AnimationTrack& track) {
  track.type = Registry::Instance().Find(track.component);
  if (!track.type) {
    in.Error(at + "/component", "unknown component type \"" + track.component +
                                    "\" (a clip drives \"transform\" or a registered Animatable type)");
    return;
  }
  const std::unique_ptr<Component> probe = track.type->Create();
  const auto* animatable = dynamic_cast<const Animatable*>(probe.get());
  float value = 0;
  if (!animatable) {
    in.Error(at + "/component", track.component + " has no animated properties");
  } else if (!animatable->GetAnimatedFloat(track.property, value)) {
    in.Error(at + "/property", track.component + " has no animated property \"" + track.property + "\"");
  }
}

void ReadTrack(AnimAssetFile& in, const Json& j, const std::string& at, std::vector<AnimationTrack>& out) {
  if (!in.ExpectObject(j, at, "a track { \"path\", \"component\", \"property\", \"curve\" }",
                       {"path", "component", "property", "curve"}))
    return;
  AnimationTrack track;
  bool ok = in.ReadOptional(j, at, "path", track.path);
  for (const char* key : {"component", "property", "curve"}) {
    if (!j.contains(key)) {
      in.Error(at, std::string("a track needs \"") + key + "\"");
      ok = false;
    }
  }
  if (!ok) return;
  ok = in.Read(j["component"], at + "/component", track.component) && ok;
  ok = in.Read(j["property"], at + "/property", track.property) && ok;
  ok = in.Read(j["curve"], at + "/curve", track.curve) && ok;
  if (!ok) return;
  if (track.component == "transform") {
    if (!ParseTransformProperty(track.property, track)) {
      in.Error(at + "/property",
               "a transform track drives localPosition, localScale or localEulerAngles ."
               "x, .y or .z, not \"" +
                   track.property + "\"");
      return;
    }
  } else {
    CheckPropertyTrack(in, at, track);
  }
  out.push_back(std::move(track));
}

void ReadEvent(AnimAssetFile& in, const Json& j, const std::string& at, std::vector<AnimationEvent>& out) {
  if (!in.ExpectObject(j, at, "an event { \"time\", \"function\", \"args\" }", {"time", "function", "args"}))
    return;
  AnimationEvent event;
  bool ok = true;
  for (const char* key : {"time", "function"}) {
    if (!j.contains(key)) {
      in.Error(at, std::string("an event needs \"") + key + "\"");
      ok = false;
    }
  }
  if (!ok) return;
  ok = in.Read(j["time"], at + "/time", event.time) && ok;
  ok = in.Read(j["function"], at + "/function", event.function) && ok;
  if (ok && event.function.empty()) {
    in.Error(at + "/function", "an event names the operation it calls");
    ok = false;
  }
  if (j.contains("args")) {
    if (j["args"].is_array()) {
      event.args = j["args"];
    } else {
      in.Error(at + "/args", "expected a list of arguments, got " + j["args"].dump());
      ok = false;
    }
  }
  if (ok) out.push_back(std::move(event));
}

}  // namespace

const AssetKind& AnimationClip::Kind() {
  static const AssetKind kind{"animation clip", &LoadClipAsset};
  return kind;
}

// Known from the start, so that a clip named where another kind of asset is expected is told as one.
[[maybe_unused]] static const bool kClipKindKnown = RegisterAssetKind(AnimationClip::Kind());

std::shared_ptr<const AnimationClip> AnimationClip::Load(const Json& doc, const std::string& file,
                                                         std::vector<LoadError>& errors) {
  AnimAssetFile in(file, errors);
  if (!in.ExpectObject(doc, "", "a clip { \"length\", \"loop\", \"tracks\", \"events\" }",
                       {"length", "loop", "tracks", "events"}))
    return nullptr;
  auto clip = std::make_shared<AnimationClip>();
  clip->file_ = file;
  in.ReadOptional(doc, "", "loop", clip->loop_);
  for (const char* key : {"tracks", "events"}) {
    if (doc.contains(key) && !doc[key].is_array())
      in.Error(AnimAssetFile::Key(key), std::string("\"") + key + "\" is a list");
  }
  if (doc.contains("tracks") && doc["tracks"].is_array()) {
    const Json& tracks = doc["tracks"];
    for (std::size_t i = 0; i < tracks.size(); ++i)
      ReadTrack(in, tracks[i], "/tracks" + IndexSuffix(i), clip->tracks_);
  }
  if (doc.contains("events") && doc["events"].is_array()) {
    const Json& events = doc["events"];
    for (std::size_t i = 0; i < events.size(); ++i)
      ReadEvent(in, events[i], "/events" + IndexSuffix(i), clip->events_);
  }

  float last = 0;
  for (const AnimationTrack& t : clip->tracks_) {
    if (!t.curve.Keys().empty()) last = std::max(last, t.curve.Keys().back().time);
  }
  for (const AnimationEvent& e : clip->events_) last = std::max(last, e.time);
  clip->length_ = last;
  if (doc.contains("length") && in.Read(doc["length"], "/length", clip->length_) && clip->length_ < 0) {
    in.Error("/length", "a clip's length is not negative");
  }
  if (doc.contains("events") && doc["events"].is_array()) {
    // Checked against the final length; an event past the end would never be crossed.
    for (std::size_t i = 0; i < doc["events"].size(); ++i) {
      const Json& e = doc["events"][i];
      if (!e.is_object() || !e.contains("time") || !e["time"].is_number()) continue;
      const double t = e["time"].get<double>();
      if (t < 0 || t > clip->length_) {
        in.Error("/events" + IndexSuffix(i) + "/time",
                 "an event time lies in [0, length] (length " + FloatJson(clip->length_).dump() + ")");
      }
    }
  }
  std::stable_sort(clip->events_.begin(), clip->events_.end(),
                   [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
  if (!in.Ok()) return nullptr;
  return clip;
}

void AnimationClip::Sample(GameObject& root, float time) const {
  ClipBinding binding;
  binding.Bind(*this, root);
  binding.Apply(time);
}

void ClipBinding::Bind(const AnimationClip& clip, GameObject& root, std::vector<std::string>* problems) {
  transforms_.clear();
  properties_.clear();
  const std::vector<AnimationTrack>& tracks = clip.Tracks();
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    const AnimationTrack& track = tracks[i];
    auto problem = [&](const std::string& what) {
      if (problems)
        problems->push_back("track " + std::to_string(i) + " (" + track.component + "." + track.property +
                            "): " + what);
    };
    Transform* t = track.path.empty() ? &root.transform() : root.transform().Find(track.path);
    if (!t) {
      problem("no object \"" + track.path + "\" below the animator's object");
      continue;
    }
    if (track.channel != AnimationTrack::Channel::Property) {
      auto it = std::find_if(transforms_.begin(), transforms_.end(),
                             [t](const TransformTarget& x) { return x.transform.Unchecked() == t; });
      if (it == transforms_.end()) {
        transforms_.push_back({Ref<Transform>(t), {}, {}, {}});
        it = transforms_.end() - 1;
      }
      auto& slots = track.channel == AnimationTrack::Channel::LocalPosition ? it->position
                    : track.channel == AnimationTrack::Channel::LocalScale  ? it->scale
                                                                            : it->euler;
      slots[static_cast<std::size_t>(track.axis)] = &track.curve;
      continue;
    }
    Component* found = nullptr;
    for (const auto& c : t->gameObject().Components()) {
      if (c->Life()->alive && c->Type() && c->Type()->IsA(track.type)) {
        found = c.get();
        break;
      }
    }
    auto* animatable = dynamic_cast<Animatable*>(found);
    if (!animatable) {
      problem("no " + track.component + " on " +
              (track.path.empty() ? "the animator's object" : "\"" + track.path + "\""));
      continue;
    }
    properties_.push_back({Ref<Component>(found), animatable, &track});
  }
}

void ClipBinding::Apply(float time) const {
  for (const TransformTarget& target : transforms_) {
    Transform* t = target.transform.Get();
    if (!t) continue;
    // Unanimated axes keep what the transform has, so a clip may drive one axis and code the others.
    auto write = [time](const std::array<const Curve*, 3>& curves, Vec3 v) {
      for (int a = 0; a < 3; ++a) {
        if (curves[static_cast<std::size_t>(a)]) v[a] = curves[static_cast<std::size_t>(a)]->Evaluate(time);
      }
      return v;
    };
    auto any = [](const std::array<const Curve*, 3>& curves) { return curves[0] || curves[1] || curves[2]; };
    if (any(target.position)) t->SetLocalPosition(write(target.position, t->LocalPosition()));
    if (any(target.scale)) t->SetLocalScale(write(target.scale, t->LocalScale()));
    if (any(target.euler)) {
      // All three angles are set at once: reading back one at a time could refold the others.
      const bool all = target.euler[0] && target.euler[1] && target.euler[2];
      t->SetLocalEulerAngles(write(target.euler, all ? Vec3(0) : t->LocalEulerAngles()));
    }
  }
  for (const PropertyTarget& target : properties_) {
    if (!target.component) continue;
    target.animatable->SetAnimatedFloat(target.track->property, target.track->curve.Evaluate(time));
  }
}

}  // namespace engine
