// Animation clips: curves that drive transform values and Animatable properties of an object tree, and
// events at clip times. Which clip plays when, and calling the events, is the animator's job.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/curve.h"
#include "engine/core/json.h"
#include "engine/core/ref.h"
#include "engine/scene/field_traits.h"

namespace engine {

class Animatable;
class Component;
class GameObject;
class Transform;
class TypeInfo;

/// One curve of a clip and the value it drives.
struct AnimationTrack {
  /// What a track writes: one axis of a local transform value, or an Animatable float property.
  enum class Channel : uint8_t { LocalPosition, LocalScale, LocalEulerAngles, Property };

  std::string path;  ///< object below the animator's own, such as "Content/Icon"; "" is the object itself
  std::string component;                ///< "transform", or the registered type that implements Animatable
  std::string property;                 ///< "localScale.x", "alpha", ...
  Curve curve;                          ///< value by clip time in seconds
  Channel channel = Channel::Property;  ///< read from component and property when the clip loads
  int axis = 0;                         ///< 0, 1, 2 for x, y, z of a transform channel
  const TypeInfo* type = nullptr;       ///< the component type of a property channel
};

/// A call at a clip time: the named operation of the first component on the animator's object that has it.
struct AnimationEvent {
  float time = 0;             ///< clip seconds, in [0, length]
  std::string function;       ///< the operation's declared name, such as "OnAnimationOpen"
  Json args = Json::array();  ///< passed to the operation as they are written
};

/// A shared, read-only clip, loaded from its own file.
class AnimationClip {
 public:
  /// The asset kind "animation clip" (a file { "length", "loop", "tracks", "events" }).
  static const AssetKind& Kind();
  /// Builds a clip from its file's JSON; problems go to `errors` with the file and JSON path.
  static std::shared_ptr<const AnimationClip> Load(const Json& doc, const std::string& file,
                                                   std::vector<LoadError>& errors);

  /// Seconds; given in the file, or else the last key or event time.
  float Length() const { return length_; }
  bool Loop() const { return loop_; }
  const std::vector<AnimationTrack>& Tracks() const { return tracks_; }
  /// In time order.
  const std::vector<AnimationEvent>& Events() const { return events_; }
  /// The file it was read from.
  const std::string& File() const { return file_; }

  /// Writes every track at clip time `time` onto `root` and its descendants; missing targets are skipped.
  void Sample(GameObject& root, float time) const;

 private:
  std::string file_;
  float length_ = 0;
  bool loop_ = false;
  std::vector<AnimationTrack> tracks_;
  std::vector<AnimationEvent> events_;
};

/// A clip's tracks resolved to the objects and components of one object tree, so that sampling every
/// frame looks nothing up. Targets removed later are skipped.
class ClipBinding {
 public:
  /// Resolves every track of `clip` under `root`; each track that finds no target adds a line to
  /// `problems` when given.
  void Bind(const AnimationClip& clip, GameObject& root, std::vector<std::string>* problems = nullptr);
  /// Writes every bound track at clip time `time`.
  void Apply(float time) const;
  /// Adds the objects whose transforms its tracks drive, those still there and not yet in `out`.
  void AppendTransforms(std::vector<Ref<Transform>>& out) const;
  /// How many transforms its tracks drive (those removed since included): the most AppendTransforms adds.
  std::size_t TransformCount() const { return transforms_.size(); }

 private:
  struct TransformTarget {
    Ref<Transform> transform;
    std::array<const Curve*, 3> position{};
    std::array<const Curve*, 3> scale{};
    std::array<const Curve*, 3> euler{};
  };
  struct PropertyTarget {
    Ref<Component> component;
    Animatable* animatable = nullptr;
    const AnimationTrack* track = nullptr;
  };

  std::vector<TransformTarget> transforms_;
  std::vector<PropertyTarget> properties_;
};

}  // namespace engine
