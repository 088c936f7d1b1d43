// Noise bursts for shots, filtered clicks for glass, low thumps for explosions and landings, short chirps for
// the tip and the jingles. Each variant draws its own numbers, so the variants differ a little in pitch,
// length and grain; the same seed always gives the same clips.
#include "sound/clip_synth.h"

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "engine/audio/clip_bank.h"
#include "engine/core/random.h"

namespace railshot {

namespace {

using engine::Random;
using Samples = std::vector<float>;
constexpr float kTau = 2 * std::numbers::pi_v<float>;

// The sample rate as the float the arithmetic runs in.
float Hz(int rate) { return static_cast<float>(rate); }

Samples Silence(float seconds, int rate) {
  return Samples(static_cast<std::size_t>(seconds * Hz(rate)), 0.0f);
}

// A one-pole low-pass step: the cheapest way to darken noise.
struct OnePole {
  float a = 0;
  float y = 0;
  OnePole(float cutoff, int rate) : a(1 - std::exp(-kTau * cutoff / Hz(rate))) {}
  float operator()(float x) { return y += a * (x - y); }
};

// Noise through a low-pass at `cutoff` (Hz), decaying with `decay` (1/s), after an attack of 2 ms.
void AddNoiseBurst(Samples& s, Random& r, int rate, float cutoff, float decay, float gain) {
  OnePole lp(cutoff, rate);
  for (std::size_t i = 0; i < s.size(); ++i) {
    const float t = static_cast<float>(i) / Hz(rate);
    const float env = std::min(1.0f, t / 0.002f) * std::exp(-decay * t);
    s[i] += gain * env * lp(r.Range(-1.0f, 1.0f));
  }
}

// A sine gliding from f0 to f1 (Hz, exponentially) with an exponential decay.
void AddSweep(Samples& s, int rate, float f0, float f1, float decay, float gain, std::size_t from = 0) {
  float phase = 0;
  const float seconds = static_cast<float>(s.size() - from) / Hz(rate);
  for (std::size_t i = from; i < s.size(); ++i) {
    const float t = static_cast<float>(i - from) / Hz(rate);
    const float f = f0 * std::pow(f1 / f0, t / seconds);
    phase += kTau * f / Hz(rate);
    const float env = std::min(1.0f, t / 0.003f) * std::exp(-decay * t);
    s[i] += gain * env * std::sin(phase);
  }
}

// Short bright clicks at random times: each a few samples of ringing noise.
void AddClicks(Samples& s, Random& r, int rate, int count, float spread, float gain) {
  for (int c = 0; c < count; ++c) {
    const auto at = static_cast<std::size_t>(r.Range(0.0f, spread) * Hz(rate));
    const float ring = r.Range(3000.0f, 9000.0f);
    const float level = gain * r.Range(0.3f, 1.0f);
    for (std::size_t i = 0; i < static_cast<std::size_t>(0.012f * Hz(rate)) && at + i < s.size(); ++i) {
      const float t = static_cast<float>(i) / Hz(rate);
      s[at + i] += level * std::exp(-400 * t) * std::sin(kTau * ring * t) * r.Range(0.6f, 1.0f);
    }
  }
}

Samples Shot(Random& r, int rate) {
  Samples s = Silence(r.Range(0.22f, 0.3f), rate);
  AddNoiseBurst(s, r, rate, r.Range(3500.0f, 5000.0f), r.Range(16.0f, 22.0f), 0.8f);
  AddSweep(s, rate, r.Range(180.0f, 220.0f), 60, 25, 0.5f);
  return s;
}

Samples EnemyShot(Random& r, int rate) {
  Samples s = Silence(r.Range(0.25f, 0.32f), rate);
  AddNoiseBurst(s, r, rate, r.Range(1500.0f, 2200.0f), r.Range(14.0f, 18.0f), 0.8f);
  AddSweep(s, rate, r.Range(120.0f, 150.0f), 50, 20, 0.45f);
  return s;
}

Samples Explosion(Random& r, int rate) {
  Samples s = Silence(r.Range(1.1f, 1.4f), rate);
  AddSweep(s, rate, r.Range(75.0f, 95.0f), 30, 3.5f, 0.8f);
  AddNoiseBurst(s, r, rate, r.Range(500.0f, 800.0f), r.Range(3.0f, 4.0f), 0.6f);
  return s;
}

Samples GlassBreak(Random& r, int rate) {
  Samples s = Silence(r.Range(0.55f, 0.7f), rate);
  AddNoiseBurst(s, r, rate, 7000, 30, 0.35f);
  AddClicks(s, r, rate, 28 + r.Range(0, 10), 0.5f, 0.5f);
  return s;
}

Samples Tip(Random& r, int rate) {
  Samples s = Silence(0.16f, rate);
  AddSweep(s, rate, r.Range(900.0f, 1000.0f), r.Range(1700.0f, 1900.0f), 10, 0.5f);
  return s;
}

Samples StartButton(Random& r, int rate) {
  Samples s = Silence(0.09f, rate);
  AddSweep(s, rate, r.Range(1400.0f, 1600.0f), 1200, 45, 0.45f);
  AddClicks(s, r, rate, 1, 0.001f, 0.4f);
  return s;
}

Samples Step(Random& r, int rate) {
  Samples s = Silence(0.08f, rate);
  AddNoiseBurst(s, r, rate, r.Range(600.0f, 900.0f), 60, 0.5f);
  return s;
}

Samples JumpUp(Random& r, int rate) {
  Samples s = Silence(0.2f, rate);
  AddNoiseBurst(s, r, rate, 2500, 20, 0.3f);
  AddSweep(s, rate, r.Range(250.0f, 300.0f), 600, 12, 0.35f);
  return s;
}

Samples JumpDown(Random& r, int rate) {
  Samples s = Silence(0.25f, rate);
  AddSweep(s, rate, r.Range(110.0f, 130.0f), 45, 14, 0.7f);
  AddNoiseBurst(s, r, rate, 900, 25, 0.35f);
  return s;
}

// A burst of noise sampled and held in short steps: it sounds broken on purpose.
Samples KillGlitch(Random& r, int rate) {
  Samples s = Silence(r.Range(0.18f, 0.26f), rate);
  const auto hold = static_cast<std::size_t>(Hz(rate) / r.Range(600.0f, 1200.0f));
  float value = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (i % hold == 0) value = r.Range(-1.0f, 1.0f) * (r.Value() < 0.2f ? 0.0f : 0.4f);
    s[i] = value * std::exp(-6.0f * static_cast<float>(i) / Hz(rate));
  }
  return s;
}

// Three rising chirps, each a step higher.
Samples EndLevelDigital(Random& r, int rate) {
  Samples s = Silence(0.6f, rate);
  const float base = r.Range(600.0f, 700.0f);
  for (int n = 0; n < 3; ++n) {
    Samples note = Silence(0.2f, rate);
    const float f = base * std::pow(1.26f, static_cast<float>(n));
    AddSweep(note, rate, f, f * 1.05f, 9, 0.35f);
    for (std::size_t i = 0; i < note.size(); ++i) s[n * note.size() + i] += note[i];
  }
  return s;
}

// The busy tone of a line that went dead: two short beeps.
Samples PhoneHangUp(Random& r, int rate) {
  Samples s = Silence(0.5f, rate);
  const float f = r.Range(420.0f, 440.0f);
  for (int n = 0; n < 2; ++n) {
    const auto from = static_cast<std::size_t>(static_cast<float>(n) * 0.25f * Hz(rate));
    for (std::size_t i = 0; i < static_cast<std::size_t>(0.15f * Hz(rate)); ++i) {
      const float t = static_cast<float>(i) / Hz(rate);
      s[from + i] += 0.3f * std::min(1.0f, t / 0.005f) * std::sin(kTau * f * t);
    }
  }
  return s;
}

struct Sound {
  const char* name;
  Samples (*generate)(Random&, int);
};

constexpr Sound kSounds[] = {
    {"shot", Shot},
    {"enemyShot", EnemyShot},
    {"explosion", Explosion},
    {"glassBreak", GlassBreak},
    {"tip", Tip},
    {"startButton", StartButton},
    {"step", Step},
    {"jumpUp", JumpUp},
    {"jumpDown", JumpDown},
    {"killGlitch", KillGlitch},
    {"endLevelDigital", EndLevelDigital},
    {"phoneHangUp", PhoneHangUp},
};

}  // namespace

void RegisterGameClips() {
  engine::ClipCatalog& catalog = engine::ClipCatalog::Instance();
  for (const Sound& sound : kSounds) {
    for (int v = 0; v < kClipVariants; ++v) {
      catalog.Register(std::string(sound.name) + "." + std::to_string(v),
                       [generate = sound.generate](Random& r, int rate) { return generate(r, rate); });
    }
  }
}

}  // namespace railshot
