// The clip catalog, the per-world synthesis and the clip field's check against the catalog.
// The generators themselves belong to whoever registers them (the game's sound code).
#include "engine/audio/clip_bank.h"

#include "engine/core/world.h"

namespace engine {

namespace {

// Keeps the clips' streams apart from the game's, the particles' and the autoplayer's.
constexpr uint64_t kStreamSalt = 0x5a7d1c0ffee5ull;

uint64_t HashName(std::string_view name) {
  uint64_t h = 1469598103934665603ull;
  for (const char c : name) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  return h;
}

const char kBankKey = 0;

}  // namespace

ClipCatalog& ClipCatalog::Instance() {
  static ClipCatalog catalog;
  return catalog;
}

void ClipCatalog::Register(std::string name, ClipGenerator generator) {
  generators_[std::move(name)] = std::move(generator);
}

ClipBank& ClipBank::Of(World& world) {
  ClipBank& bank = world.Extension<ClipBank>(&kBankKey);
  if (!bank.made_) bank.Synthesise(world.Seed());
  return bank;
}

std::shared_ptr<const SoundClip> ClipBank::Get(std::string_view name) const {
  auto it = clips_.find(name);
  return it == clips_.end() ? nullptr : it->second;
}

void ClipBank::Synthesise(uint64_t seed) {
  made_ = true;
  for (const auto& [name, generate] : ClipCatalog::Instance().Generators()) {
    Random random(seed ^ kStreamSalt ^ HashName(name));
    auto clip = std::make_shared<SoundClip>();
    clip->name = name;
    clip->sampleRate = kSampleRate;
    clip->samples = generate(random, kSampleRate);
    clips_[name] = std::move(clip);
  }
}

bool FieldTraits<AudioClipRef>::Set(AudioClipRef& v, const Json& j, FieldContext& ctx) {
  if (j.is_null()) {
    v = {};
    return true;
  }
  if (!j.is_string()) {
    ctx.Fail("expected a clip name, got " + j.dump());
    return false;
  }
  const std::string& name = j.get_ref<const std::string&>();
  if (!ClipCatalog::Instance().Has(name)) {
    ctx.Fail("no clip is named \"" + name + "\"");
    return false;
  }
  v.name = name;
  return true;
}

}  // namespace engine
