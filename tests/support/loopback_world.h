// A world whose sound device is OpenAL Soft's loopback device, with a few test clips, and the measures the
// sound tests take of the rendered samples. Everything else is the real engine on its headless sides.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "engine/audio/clip_bank.h"
#include "engine/audio/openal_audio.h"
#include "engine/core/world.h"
#include "engine/world/create_world.h"
#include "support/test_world.h"

namespace test {

/// Registers the test clips: "test.tone" (1 kHz sine, 0.5 s), "test.noise" (white noise, 0.5 s), "test.long"
/// (440 Hz, 3 s), "test.blip" (1 kHz, 0.05 s). Amplitude 0.5 each.
inline void RegisterTestClips() {
  auto tone = [](float hz, float seconds) {
    return [hz, seconds](engine::Random&, int rate) {
      std::vector<float> s(static_cast<std::size_t>(seconds * rate));
      for (std::size_t i = 0; i < s.size(); ++i) {
        s[i] = 0.5f * std::sin(2 * std::numbers::pi_v<float> * hz * static_cast<float>(i) / rate);
      }
      return s;
    };
  };
  engine::ClipCatalog& c = engine::ClipCatalog::Instance();
  c.Register("test.tone", tone(1000, 0.5f));
  c.Register("test.long", tone(440, 3));
  c.Register("test.blip", tone(1000, 0.05f));
  c.Register("test.noise", [](engine::Random& r, int rate) {
    std::vector<float> s(static_cast<std::size_t>(0.5f * rate));
    for (float& x : s) x = 0.5f * r.Range(-1.0f, 1.0f);
    return s;
  });
}

/// A world rendering its sound into memory, a frame's real time of samples per frame.
class LoopbackWorld : public TestWorld {
 public:
  explicit LoopbackWorld(double dt = 1.0 / 60.0, uint64_t seed = 0) : TestWorld(LoopbackConfig(seed), dt) {
    audio_ = dynamic_cast<engine::OpenAlAudio*>(&world().audio());
  }

  engine::OpenAlAudio& audio() { return *audio_; }
  /// The interleaved samples rendered since the last call.
  std::vector<int16_t> Take() {
    const std::vector<int16_t>& all = audio_->Rendered();
    std::vector<int16_t> out(all.begin() + static_cast<std::ptrdiff_t>(taken_), all.end());
    taken_ = all.size();
    return out;
  }
  /// A clip of the world's bank.
  std::shared_ptr<const engine::SoundClip> Clip(const std::string& name) {
    return engine::ClipBank::Of(world()).Get(name);
  }

 private:
  static engine::WorldConfig LoopbackConfig(uint64_t seed) {
    // No device is opened, but OpenAL probes its drivers on start-up: keep it quiet and the same everywhere.
    setenv("ALSOFT_DRIVERS", "null", 1);
    RegisterTestClips();
    std::string error;
    std::unique_ptr<engine::OpenAlAudio> audio = engine::OpenAlAudio::OpenLoopback(error);
    EXPECT_NE(audio, nullptr) << error;
    engine::WorldConfig config = Config(AssetsDir(), seed);
    config.services.audio = std::move(audio);
    return config;
  }

  engine::OpenAlAudio* audio_ = nullptr;
  std::size_t taken_ = 0;
};

/// One channel (0 left, 1 right) of interleaved stereo samples, as floats in [-1, 1].
inline std::vector<float> Channel(const std::vector<int16_t>& stereo, int channel) {
  std::vector<float> out(stereo.size() / 2);
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = stereo[2 * i + channel] / 32768.0f;
  return out;
}

inline double Rms(const std::vector<float>& s) {
  double sum = 0;
  for (float x : s) sum += static_cast<double>(x) * x;
  return s.empty() ? 0 : std::sqrt(sum / static_cast<double>(s.size()));
}

/// Above the dither of a silent render (a sample or two of 16-bit noise).
inline constexpr float kAudible = 0.002f;

/// The index of the first sample above kAudible, or the size when there is none.
inline std::size_t FirstHeard(const std::vector<float>& s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (std::abs(s[i]) > kAudible) return i;
  }
  return s.size();
}

/// One past the index of the last sample above kAudible, or 0 when there is none.
inline std::size_t LastHeard(const std::vector<float>& s) {
  for (std::size_t i = s.size(); i > 0; --i) {
    if (std::abs(s[i - 1]) > kAudible) return i;
  }
  return 0;
}

/// Sign changes per sample over [from, from + count), counting only swings beyond the dither.
inline double ZeroCrossingRate(const std::vector<float>& s, std::size_t from, std::size_t count) {
  int crossings = 0;
  int last = 0;
  for (std::size_t i = from; i < from + count && i < s.size(); ++i) {
    const int sign = s[i] > kAudible ? 1 : (s[i] < -kAudible ? -1 : 0);
    if (sign != 0 && last != 0 && sign != last) ++crossings;
    if (sign != 0) last = sign;
  }
  return static_cast<double>(crossings) / static_cast<double>(count);
}

/// The energy of the first difference: for noise it is carried by the highest frequencies.
inline double HighFrequencyEnergy(const std::vector<float>& s) {
  double sum = 0;
  for (std::size_t i = 1; i < s.size(); ++i) {
    const double d = s[i] - s[i - 1];
    sum += d * d;
  }
  return sum;
}

}  // namespace test
