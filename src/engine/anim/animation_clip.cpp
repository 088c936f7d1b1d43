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

// Turns a clip's JSON into tracks and time-ordered events, and later writes the tracks' curves
// onto a tree of objects. Loading reads every track and event, derives or takes the length, and
// returns a clip only if the reader met no error. Binding then resolves each track's path to a
// transform or component once, and applying evaluates the bound curves at a given time. A binding
// keeps pointers to the clip's own tracks and curves, so the clip must outlive it, while bound
// objects may be destroyed in between and are then skipped.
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
    // Exactly one character must follow the prefix: "localScale.x" has 12 characters against a
    // prefix of 11, so "localScale." and "localScale.xy" both fail here.
    if (property.size() != prefix.size() + 1 || property.compare(0, prefix.size(), prefix) != 0) continue;
    const char axis = property.back();
    // The prefixes exclude each other, so a bad axis ends the search at once.
    if (axis < 'x' || axis > 'z') return false;
    track.channel = p.channel;
    // Gives the index into a Vec3 and into a binding's three slots: 'x' is 0, 'y' is 1, 'z' is 2.
    track.axis = axis - 'x';
    return true;
  }
  return false;
}

// A property track names a registered type; a fresh instance (constructor defaults, no world) answers
// whether that type is Animatable and has the property, so a misspelt name is found when the clip loads.
void CheckPropertyTrack(JsonObjectReader& in, AnimationTrack& track) {
  track.type = Registry::Instance().Find(track.component);
  if (!track.type) {
    in.Error("/component", "unknown component type \"" + track.component +
                               "\" (a clip drives \"transform\" or a registered Animatable type)");
    return;
  }
  // The probe lives only for this check; the value read from it is thrown away, since only the
  // success of the read matters.
  const std::unique_ptr<Component> probe = track.type->Create();
  const auto* animatable = dynamic_cast<const Animatable*>(probe.get());
  float value = 0;
  if (!animatable) {
    in.Error("/component", track.component + " has no animated properties");
  } else if (!animatable->GetAnimatedFloat(track.property, value)) {
    in.Error("/property", track.component + " has no animated property \"" + track.property + "\"");
  }
}

void ReadTrack(AnimAssetFile& file, const Json& j, const std::string& at, std::vector<AnimationTrack>& out) {
  JsonObjectReader in(file, j, at, "a track", "{ \"path\", \"component\", \"property\", \"curve\" }");
  if (!in.IsObject()) return;
  AnimationTrack track;
  bool ok = in.Read("path", track.path);
  // The call stands left of the && so that it runs even after an earlier key failed; one load then
  // reports every bad key of the track.
  ok = in.Require("component", track.component) && ok;
  ok = in.Require("property", track.property) && ok;
  ok = in.Require("curve", track.curve) && ok;
  if (!ok) return;
  if (track.component == "transform") {
    if (!ParseTransformProperty(track.property, track)) {
      in.Error("/property",
               "a transform track drives localPosition, localScale or localEulerAngles ."
               "x, .y or .z, not \"" +
                   track.property + "\"");
      return;
    }
  } else {
    // A track that fails this check is still added below; it is the reader's error state, tested
    // at the end of Load, that keeps the clip from being returned.
    CheckPropertyTrack(in, track);
  }
  out.push_back(std::move(track));
}

// An event's time, kept to be checked against the clip's length once that is known.
struct EventTime {
  std::string path;
  float time;
};

void ReadEvent(AnimAssetFile& file, const Json& j, const std::string& at, std::vector<AnimationEvent>& out,
               std::vector<EventTime>& times) {
  JsonObjectReader in(file, j, at, "an event", "{ \"time\", \"function\", \"args\" }");
  if (!in.IsObject()) return;
  AnimationEvent event;
  const bool timeOk = in.Require("time", event.time);
  // Noted even if the rest of the event turns out bad, so that its time is still range-checked.
  if (timeOk) times.push_back({in.PathOf("time"), event.time});
  bool ok = in.Require("function", event.function) && timeOk;
  if (ok && event.function.empty()) {
    in.Error("/function", "an event names the operation it calls");
    ok = false;
  }
  if (const Json* args = in.Get("args")) {
    if (args->is_array()) {
      event.args = *args;
    } else {
      in.Error("/args", "expected a list of arguments, got " + ShownJson(*args));
      ok = false;
    }
  }
  if (ok) out.push_back(std::move(event));
}

}  // namespace

// The kind is a static inside the function, built on the first call, so the registration that runs
// during static initialization finds it complete.
const AssetKind& AnimationClip::Kind() {
  static const AssetKind kind{"animation clip", &LoadClipAsset, {"length", "loop", "tracks", "events"}};
  return kind;
}

// Known from the start, so that a clip named where another kind of asset is expected is told as one.
[[maybe_unused]] static const bool kClipKindKnown = RegisterAssetKind(AnimationClip::Kind());

std::shared_ptr<const AnimationClip> AnimationClip::Load(const Json& doc, const std::string& file,
                                                         std::vector<LoadError>& errors) {
  AnimAssetFile reader(file, errors);
  auto clip = std::make_shared<AnimationClip>();
  clip->file_ = file;
  {
    JsonObjectReader in(reader, doc, "", "a clip", "{ \"length\", \"loop\", \"tracks\", \"events\" }");
    if (!in.IsObject()) return nullptr;
    in.Read("loop", clip->loop_);
    if (const Json* tracks = in.List("tracks")) {
      for (std::size_t i = 0; i < tracks->size(); ++i)
        ReadTrack(reader, (*tracks)[i], "/tracks" + IndexSuffix(i), clip->tracks_);
    }
    std::vector<EventTime> times;
    if (const Json* events = in.List("events")) {
      for (std::size_t i = 0; i < events->size(); ++i)
        ReadEvent(reader, (*events)[i], "/events" + IndexSuffix(i), clip->events_, times);
    }

    // Without a "length" key the clip ends at its last curve key or event: curves ending at 1.5
    // and an event at 2 give 2. Starting from 0 keeps the derived length from being negative.
    float last = 0;
    for (const AnimationTrack& t : clip->tracks_) {
      // Takes the last key as the latest, which relies on the curve holding its keys in time
      // order.
      if (!t.curve.Keys().empty()) last = std::max(last, t.curve.Keys().back().time);
    }
    for (const AnimationEvent& e : clip->events_) last = std::max(last, e.time);
    clip->length_ = last;
    if (in.Read("length", clip->length_) && clip->length_ < 0) {
      in.Error("/length", "a clip's length is not negative");
    }
    // Checked against the final length; an event past the end would never be crossed.
    for (const EventTime& t : times) {
      // Both ends are allowed. With a written length of 1, an event at 1.5 is an error, whereas
      // curve keys past the length are accepted.
      if (t.time < 0 || t.time > clip->length_) {
        reader.Error(t.path,
                     "an event time lies in [0, length] (length " + FloatJson(clip->length_).dump() + ")");
      }
    }
  }
  // Stable, so events sharing a time keep their order in the file.
  std::stable_sort(clip->events_.begin(), clip->events_.end(),
                   [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
  // Tested only once everything was read, so the caller's list holds the problems of all tracks
  // and events, not just the first.
  if (!reader.Ok()) return nullptr;
  return clip;
}

// Resolves all targets anew on each call and drops binding problems silently; a caller that
// samples repeatedly can keep a ClipBinding instead. Events are not called.
void AnimationClip::Sample(GameObject& root, float time) const {
  ClipBinding binding;
  binding.Bind(*this, root);
  binding.Apply(time);
}

// May be called again to rebind, since old targets are cleared first. A track whose target is
// missing is skipped, with a message if the caller passed a list, and the others still bind.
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
      // Tracks of one transform share one entry, so that its axes are written together:
      // localPosition.x and localPosition.z fill slots 0 and 2 and leave slot 1 null.
      auto it = std::find_if(transforms_.begin(), transforms_.end(),
                             [t](const TransformTarget& x) { return x.transform.Unchecked() == t; });
      if (it == transforms_.end()) {
        transforms_.push_back({Ref<Transform>(t), {}, {}, {}});
        it = transforms_.end() - 1;
      }
      auto& slots = track.channel == AnimationTrack::Channel::LocalPosition ? it->position
                    : track.channel == AnimationTrack::Channel::LocalScale  ? it->scale
                                                                            : it->euler;
      // If two tracks drive the same axis of the same transform, the later one in the clip
      // replaces the earlier.
      slots[static_cast<std::size_t>(track.axis)] = &track.curve;
      continue;
    }
    Component* found = nullptr;
    for (const auto& c : t->gameObject().Components()) {
      // The first living component of the type, or of one derived from it, is taken; further ones
      // on the same object are not driven.
      if (c->Life()->alive && c->Type() && c->Type()->IsA(track.type)) {
        found = c.get();
        break;
      }
    }
    // A null component casts to null, so a missing component and one that is not Animatable end in
    // the same message.
    auto* animatable = dynamic_cast<Animatable*>(found);
    if (!animatable) {
      problem("no " + track.component + " on " +
              (track.path.empty() ? "the animator's object" : "\"" + track.path + "\""));
      continue;
    }
    // The Ref is kept beside the bare interface pointer because only the Ref can tell later
    // whether the component still exists.
    properties_.push_back({Ref<Component>(found), animatable, &track});
  }
}

void ClipBinding::AppendTransforms(std::vector<Ref<Transform>>& out) const {
  for (const TransformTarget& t : transforms_) {
    Transform* target = t.transform.Get();
    if (!target) continue;
    // Skips what the list already holds, so one list can gather the transforms of several clips
    // without duplicates.
    if (std::none_of(out.begin(), out.end(), [&](const Ref<Transform>& r) { return r.Get() == target; }))
      out.emplace_back(target);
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
    // A value without any curve is not set at all, which leaves it to other code.
    if (any(target.position)) t->SetLocalPosition(write(target.position, t->LocalPosition()));
    if (any(target.scale)) t->SetLocalScale(write(target.scale, t->LocalScale()));
    if (any(target.euler)) {
      // All three angles are set at once: reading back one at a time could refold the others.
      const bool all = target.euler[0] && target.euler[1] && target.euler[2];
      // With three curves every component is overwritten, so zeros serve as the start and the
      // current angles need not be read.
      t->SetLocalEulerAngles(write(target.euler, all ? Vec3(0) : t->LocalEulerAngles()));
    }
  }
  for (const PropertyTarget& target : properties_) {
    // Must come before the bare pointer is used, which dangles once the component is destroyed.
    if (!target.component) continue;
    target.animatable->SetAnimatedFloat(target.track->property, target.track->curve.Evaluate(time));
  }
}

}  // namespace engine
