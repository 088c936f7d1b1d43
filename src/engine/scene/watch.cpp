// Reading watched values: engine clocks, static event counts, transforms and declared fields.
// What a field means is its component's; how it is written is its field traits'.
#include "engine/scene/watch.h"

#include "engine/core/world.h"
#include "engine/scene/field_traits.h"
#include "engine/scene/registry.h"

namespace engine {
namespace {

// Checks watch names, takes them apart and reads their current values, either one at a time or
// once per frame into the trace. Add rejects a name that cannot work and stores the rest beside
// the Entry made by Parse; Sample then walks both lists by index and switches on the kind. Read
// takes a bare name and splits it again on each call. All of them test for clocks, then audio,
// then events, and treat what remains as an object path with a member.
const char* const kClockNames[] = {"time.scale", "time.fixedStep", "time.delta", "time.realDelta",
                                   "time.game",  "time.real",      "frame"};

bool IsClock(const std::string& name) {
  for (const char* n : kClockNames) {
    if (name == n) return true;
  }
  return false;
}

// Expects a name that IsClock accepted. The last return stands for "frame", so a clock added to
// kClockNames without a branch here would read as the frame count.
Json ReadClock(const Time& t, const std::string& name) {
  if (name == "time.scale") return FloatJson(t.Scale());
  if (name == "time.fixedStep") return FloatJson(t.FixedStep());
  if (name == "time.delta") return FloatJson(t.Delta());
  if (name == "time.realDelta") return FloatJson(t.RealDelta());
  if (name == "time.game") return Trace::Stamp(t.GameTime());
  if (name == "time.real") return Trace::Stamp(t.RealTime());
  return t.FrameCount();
}

// "audio.MusicLowCutoff": a parameter of the sound device's mixer.
constexpr std::string_view kAudioPrefix = "audio.";

// Searching backwards from position 0 can match only at the start, which makes this a prefix test.
bool IsAudio(const std::string& name) { return name.rfind(kAudioPrefix, 0) == 0; }

}  // namespace

// Splits a name without checking it, so it relies on Add having accepted the name first. For
// example, "/Player:PathMover._distance" gives the object path "/Player", the type "PathMover" and
// the member "_distance". A clock needs no parts, because an Entry starts out as kClock and
// ReadClock works from the full name.
Watcher::Entry Watcher::Parse(const std::string& name) {
  Entry e;
  if (IsClock(name)) return e;
  if (IsAudio(name)) {
    e.kind = Entry::Kind::kAudio;
    e.member = name.substr(kAudioPrefix.size());
    return e;
  }
  if (name.rfind("event:", 0) == 0) {
    e.kind = Entry::Kind::kEvent;
    e.eventName = name.substr(6);
    return e;
  }
  const std::size_t colon = name.find(':');
  const std::string member = name.substr(colon + 1);
  // The last dot separates the member, so a type name may itself contain dots: "Game.Mover.speed"
  // splits into "Game.Mover" and "speed".
  const std::size_t dot = member.rfind('.');
  const std::string type = member.substr(0, dot);
  e.objectPath = name.substr(0, colon);
  e.member = member.substr(dot + 1);
  if (type == "transform") {
    e.kind = Entry::Kind::kTransform;
  } else {
    e.kind = Entry::Kind::kField;
    e.type = Registry::Instance().Find(type);
    e.field = e.type ? e.type->FindField(e.member) : nullptr;
  }
  return e;
}

// Each accepting path pushes to both names_ and entries_, and a rejected name touches neither,
// which keeps index i the same watch in both. Duplicates are not filtered: a name added twice is
// sampled twice.
std::string Watcher::Add(const std::string& name) {
  if (IsClock(name)) {
    names_.push_back(name);
    entries_.push_back(Parse(name));
    return {};
  }
  if (IsAudio(name)) {
    if (!AudioMixer::Has(std::string_view(name).substr(kAudioPrefix.size()))) {
      return "the mixer has no parameter \"" + name.substr(kAudioPrefix.size()) +
             "\" (audio.<Group>LowCutoff or audio.<Group>Pitch, the groups Master, Music, ScaledSound and "
             "UnscaledSound)";
    }
    names_.push_back(name);
    entries_.push_back(Parse(name));
    return {};
  }
  if (name.rfind("event:", 0) == 0) {
    // Only a negative count means undeclared; a count of zero is accepted.
    if (Registry::Instance().StaticEventCount(name.substr(6)) < 0) {
      return "no static event \"" + name.substr(6) + "\" is declared";
    }
    names_.push_back(name);
    entries_.push_back(Parse(name));
    return {};
  }
  const std::size_t colon = name.find(':');
  if (colon == std::string::npos || name.empty() || name.front() != '/') {
    return "a watch name is OBJECT_PATH:Type.field, OBJECT_PATH:transform.position, time.*, frame, "
           "event:Class.Event or audio.<Group><Parameter>";
  }
  const std::string member = name.substr(colon + 1);
  const std::size_t dot = member.rfind('.');
  if (dot == std::string::npos) return "expected Type.field after the ':' in \"" + name + "\"";
  const std::string type = member.substr(0, dot);
  const std::string field = member.substr(dot + 1);
  if (type == "transform") {
    // Read and Sample treat whatever is not one of the first three as forward, so a new transform
    // value needs a branch in both as well as here.
    if (field != "position" && field != "localPosition" && field != "rotation" && field != "forward") {
      return "transform watches are position, localPosition, rotation and forward";
    }
  } else {
    // Only the type and field are checked, not the object, so a watch can be added before its
    // object exists.
    const TypeInfo* info = Registry::Instance().Find(type);
    if (!info) return "unknown component type \"" + type + "\"";
    if (!info->FindField(field)) return type + " has no field \"" + field + "\"";
  }
  names_.push_back(name);
  entries_.push_back(Parse(name));
  return {};
}

// Makes none of Add's checks, so the name should be one that Add would accept. A missing object,
// component or mixer value gives null, not an error.
Json Watcher::Read(World& world, const std::string& name) {
  if (IsClock(name)) return ReadClock(world.time(), name);
  if (IsAudio(name)) {
    const auto value = world.audio().mixer().Get(std::string_view(name).substr(kAudioPrefix.size()));
    return value ? FloatJson(*value) : Json(nullptr);
  }
  if (name.rfind("event:", 0) == 0) return Registry::Instance().StaticEventCount(name.substr(6));
  const std::size_t colon = name.find(':');
  const std::string member = name.substr(colon + 1);
  const std::size_t dot = member.rfind('.');
  const std::string type = member.substr(0, dot);
  const std::string field = member.substr(dot + 1);
  GameObject* o = world.Find(std::string_view(name).substr(0, colon));
  if (!o) return nullptr;
  if (type == "transform") {
    const Transform& t = o->transform();
    if (field == "position") return Vec3Json(t.Position());
    if (field == "localPosition") return Vec3Json(t.LocalPosition());
    if (field == "rotation") return Vec3Json(t.EulerAngles());
    return Vec3Json(t.Forward());
  }
  const TypeInfo* info = Registry::Instance().Find(type);
  for (const auto& c : o->Components()) {
    // The first component whose type is or derives from the named one answers, even if later ones
    // match too. Its own type is asked for the field, so a derived redeclaration wins.
    if (c->Type() && c->Type()->IsA(info)) {
      const FieldInfo* f = c->Type()->FindField(field);
      return f ? f->get(*c) : Json(nullptr);
    }
  }
  return nullptr;
}

void Watcher::Sample(World& world) const {
  // Without an active trace the values would go nowhere, so the object lookups are skipped too.
  if (names_.empty() || !world.trace().Active()) return;
  Trace& trace = world.trace();
  for (std::size_t i = 0; i < names_.size(); ++i) {
    const std::string& name = names_[i];
    const Entry& e = entries_[i];
    switch (e.kind) {
      case Entry::Kind::kClock:
        trace.Watch(name, ReadClock(world.time(), name));
        break;
      case Entry::Kind::kEvent:
        trace.Watch(name, Json(Registry::Instance().StaticEventCount(e.eventName)));
        break;
      case Entry::Kind::kAudio: {
        const auto value = world.audio().mixer().Get(e.member);
        trace.Watch(name, value ? FloatJson(*value) : Json(nullptr));
        break;
      }
      case Entry::Kind::kTransform: {
        // The object is looked up anew on each sample and no pointer is kept, so it may vanish or
        // appear between frames; while it is missing the watch records null.
        const GameObject* o = world.Find(e.objectPath);
        if (!o) {
          trace.Watch(name, Json(nullptr));
          break;
        }
        const Transform& t = o->transform();
        const Vec3 v = e.member == "position"        ? t.Position()
                       : e.member == "localPosition" ? t.LocalPosition()
                       : e.member == "rotation"      ? t.EulerAngles()
                                                     : t.Forward();
        // Passes three consecutive values starting at x, so Vec3 has to keep x, y and z adjacent
        // and in that order.
        trace.Watch(name, &v.x, 3);
        break;
      }
      case Entry::Kind::kField: {
        // The component's own type may declare the field again (a derived one): its declaration is asked.
        const Component* component = nullptr;
        const FieldInfo* f = nullptr;
        if (const GameObject* o = world.Find(e.objectPath)) {
          for (const auto& c : o->Components()) {
            if (c->Type() && c->Type()->IsA(e.type)) {
              component = c.get();
              f = c->Type()->FindField(e.member);
              break;
            }
          }
        }
        // A missing object, a missing component and a missing field all leave f null and end as a
        // null value. Where f is set, component was set just before it, so both dereferences below
        // are valid.
        trace.Watch(name, [&](TraceValue& out) {
          if (!f) {
            out.Null();
          } else if (f->write) {
            f->write(*component, out);
          } else {
            // A field without a direct writer goes through a Json value instead.
            out.Put(f->get(*component));
          }
        });
        break;
      }
    }
  }
}

}  // namespace engine
