// Clips by name: the catalog of generators that programs register at start-up, and each world's bank of
// the clips synthesised from them on its own random stream. What a clip sounds like is its generator's.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/audio_device.h"
#include "engine/core/random.h"
#include "engine/core/world_extension.h"
#include "engine/scene/field_traits.h"

namespace engine {

class World;

/// Makes one clip's samples (mono, at `sampleRate`) from its own random stream.
using ClipGenerator = std::function<std::vector<float>(Random& random, int sampleRate)>;

/// The names of every clip a scene may name, with their generators; filled once at start-up.
class ClipCatalog {
 public:
  static ClipCatalog& Instance();
  /// Adds (or replaces) the generator of the clip `name`.
  void Register(std::string name, ClipGenerator generator);
  bool Has(std::string_view name) const { return generators_.find(name) != generators_.end(); }
  const std::map<std::string, ClipGenerator, std::less<>>& Generators() const { return generators_; }

 private:
  std::map<std::string, ClipGenerator, std::less<>> generators_;
};

/// A world's clips, all synthesised the first time the world asks for one. Each clip draws from a stream
/// of its own, seeded from the run's seed and its name, so a clip sounds the same in every run of a seed
/// and adding a clip changes no other.
class ClipBank final : public WorldExtension {
 public:
  static constexpr int kSampleRate = 48000;
  /// The bank of `world`, synthesised on first use.
  static ClipBank& Of(World& world);
  /// The clip of that name, or null when the catalog has none.
  std::shared_ptr<const SoundClip> Get(std::string_view name) const;
  std::size_t Size() const { return clips_.size(); }

 private:
  void Synthesise(uint64_t seed);
  std::map<std::string, std::shared_ptr<const SoundClip>, std::less<>> clips_;
  bool made_ = false;
};

/// A clip named by a field: scene files write its name; unknown names are refused at load.
struct AudioClipRef {
  std::string name;
  explicit operator bool() const { return !name.empty(); }
  friend bool operator==(const AudioClipRef&, const AudioClipRef&) = default;
};

template <>
struct FieldTraits<AudioClipRef> {
  static std::string TypeName() { return "audio clip"; }
  static Json Get(const AudioClipRef& c) { return c ? Json(c.name) : Json(nullptr); }
  static void Write(TraceValue& out, const AudioClipRef& c) {
    if (c) {
      out.Put(c.name);
    } else {
      out.Null();
    }
  }
  static bool Set(AudioClipRef& v, const Json& j, FieldContext& ctx);
};

}  // namespace engine
