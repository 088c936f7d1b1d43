// The mixer's parameters by name and the mapping of a cutoff to the filter's high-frequency gain.
// The filter itself is the sound device's (EFX's low-pass on the OpenAL side).
#include "engine/core/audio_mixer.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

constexpr std::string_view kCutoffSuffix = "LowCutoff";
constexpr std::string_view kPitchSuffix = "Pitch";

// The group and the effect a parameter name stands for.
struct Parsed {
  int group = -1;
  bool cutoff = false;
};

Parsed Parse(std::string_view name) {
  for (int g = 0; g < kAudioGroupCount; ++g) {
    const std::string_view prefix = AudioGroupName(static_cast<AudioGroup>(g));
    if (name.substr(0, prefix.size()) != prefix) continue;
    const std::string_view rest = name.substr(prefix.size());
    if (rest == kCutoffSuffix) return {g, true};
    if (rest == kPitchSuffix) return {g, false};
  }
  return {};
}

float RawGain(float cutoff) {
  const float r = AudioMixer::kReferenceHz / cutoff;
  return 1.0f / std::sqrt(1.0f + r * r);
}

}  // namespace

const char* AudioGroupName(AudioGroup group) {
  switch (group) {
    case AudioGroup::Master:
      return "Master";
    case AudioGroup::Music:
      return "Music";
    case AudioGroup::ScaledSound:
      return "ScaledSound";
    case AudioGroup::UnscaledSound:
      return "UnscaledSound";
  }
  return "Master";
}

bool AudioMixer::Set(std::string_view name, float value) {
  const Parsed p = Parse(name);
  if (p.group < 0) return false;
  (p.cutoff ? cutoff_ : pitch_)[p.group] = value;
  ++serial_;
  return true;
}

std::optional<float> AudioMixer::Get(std::string_view name) const {
  const Parsed p = Parse(name);
  if (p.group < 0) return std::nullopt;
  return (p.cutoff ? cutoff_ : pitch_)[p.group];
}

bool AudioMixer::Has(std::string_view name) { return Parse(name).group >= 0; }

float AudioMixer::EffectivePitch(AudioGroup group) const {
  const float p = pitch_[0] * (group == AudioGroup::Master ? 1.0f : pitch_[Index(group)]);
  // A pitch of 0 or below would stop the voice in the device; the mixer never asks for silence that way.
  return std::max(p, 0.01f);
}

float AudioMixer::EffectiveGainHF(AudioGroup group) const {
  const float master = CutoffToGainHF(cutoff_[0]);
  return group == AudioGroup::Master ? master : master * CutoffToGainHF(cutoff_[Index(group)]);
}

float AudioMixer::CutoffToGainHF(float cutoff) {
  if (!(cutoff > 0)) return 0;
  return std::clamp(RawGain(cutoff) / RawGain(kOpenCutoff), 0.0f, 1.0f);
}

}  // namespace engine
