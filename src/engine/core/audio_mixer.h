// The mixer's four groups and their two effects each, a low-pass cutoff and a pitch, as named parameters.
// Applying them to what plays is the sound device's; who drives them (slow motion) is the game's.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace engine {

/// The mixer's groups. Master carries the others: its effects apply to every voice on top of the voice's
/// own group's.
enum class AudioGroup : uint8_t { Master = 0, Music = 1, ScaledSound = 2, UnscaledSound = 3 };
inline constexpr int kAudioGroupCount = 4;
/// The group's name, which is also the prefix of its parameters' names.
const char* AudioGroupName(AudioGroup group);

/// Each group's "<Group>LowCutoff" (Hz, 22000 = open) and "<Group>Pitch" (1 = unchanged).
class AudioMixer {
 public:
  static constexpr float kOpenCutoff = 22000;
  /// The frequency at which the device's low-pass filter takes its high-frequency gain (EFX's reference).
  static constexpr float kReferenceHz = 5000;

  /// Sets a parameter by name; false (and nothing changes) for a name the mixer does not have.
  bool Set(std::string_view name, float value);
  /// A parameter's value by name, or nothing for an unknown name.
  std::optional<float> Get(std::string_view name) const;
  /// Whether `name` is one of the mixer's parameters.
  static bool Has(std::string_view name);

  float Cutoff(AudioGroup group) const { return cutoff_[Index(group)]; }
  float Pitch(AudioGroup group) const { return pitch_[Index(group)]; }
  /// The pitch a voice of `group` plays at on top of its own: Master's times the group's.
  float EffectivePitch(AudioGroup group) const;
  /// The high-frequency gain of the low-pass for a voice of `group` (Master's and the group's together).
  float EffectiveGainHF(AudioGroup group) const;
  /// Counts every change, so that a device re-applies the mixer only when it moved.
  uint64_t Serial() const { return serial_; }

  /// The high-frequency gain at kReferenceHz of a first-order low-pass at `cutoff` Hz, relative to the same
  /// at the open cutoff: 1 / sqrt(1 + (f_ref / cutoff)^2), divided by its value at 22000 Hz and held in
  /// [0, 1]. 22000 Hz gives 1 (no filtering), 5000 Hz about 0.72, 500 Hz about 0.10.
  static float CutoffToGainHF(float cutoff);

 private:
  static int Index(AudioGroup g) { return static_cast<int>(g); }
  std::array<float, kAudioGroupCount> cutoff_{kOpenCutoff, kOpenCutoff, kOpenCutoff, kOpenCutoff};
  std::array<float, kAudioGroupCount> pitch_{1, 1, 1, 1};
  uint64_t serial_ = 0;
};

}  // namespace engine
