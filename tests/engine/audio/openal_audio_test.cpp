// The OpenAL sound device, measured in the samples its loopback device renders: silence and signal,
// overlapping one-shots, panning from the game camera's point of view, the mixer's low-pass and pitch, and
// the voice pool (the oldest voice taken when full, voices freed when they end or their source goes).
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/audio/audio_source.h"
#include "engine/core/audio_mixer.h"
#include "support/loopback_world.h"

namespace {

using test::Channel;
using test::LoopbackWorld;

const std::string kStage = test::Fixture("audio/stage.json");

engine::AudioSource& SourceAt(LoopbackWorld& w, const std::string& path) {
  engine::GameObject* o = w->Find(path);
  EXPECT_NE(o, nullptr) << path;
  return *o->GetComponent<engine::AudioSource>();
}

// Plays `clip` on `path` after the scene's first frame and returns the left channel of `frames` frames.
std::vector<float> RenderOne(const std::string& path, const std::string& clip, int frames) {
  LoopbackWorld w;
  EXPECT_TRUE(w.Load(kStage)) << w.Errors();
  w.Take();
  SourceAt(w, path).PlayOneShot(w.Clip(clip));
  w.Step(frames);
  return Channel(w.Take(), 0);
}

TEST(OpenAlAudio, SilentBeforeAPlayAndHeardAfterIt) {
  LoopbackWorld w;
  ASSERT_TRUE(w.Load(kStage)) << w.Errors();
  w.Step(9);
  const std::vector<int16_t> before = w.Take();
  EXPECT_EQ(before.size(), 10u * 800 * 2) << "ten frames of 1/60 s at 48 kHz, two channels";
  EXPECT_LT(test::Rms(Channel(before, 0)), test::kAudible);
  EXPECT_EQ(test::LastHeard(Channel(before, 0)), 0u);

  SourceAt(w, "/Centre").PlayOneShot(w.Clip("test.tone"));
  w.Step(10);
  const std::vector<int16_t> after = w.Take();
  for (int channel : {0, 1}) {
    EXPECT_GT(test::Rms(Channel(after, channel)), 0.1) << "channel " << channel;
    EXPECT_LT(test::FirstHeard(Channel(after, channel)), 96u) << "heard within 2 ms (the mixer's latency)";
  }
}

TEST(OpenAlAudio, TwoQuickOneShotsOnOneSourceOverlapAndBothPlayToTheirEnd) {
  // Alone, each shot; then both on the same source, the second 3 frames (0.05 s) after the first.
  const std::vector<float> first = RenderOne("/Centre", "test.tone", 40);
  std::vector<float> second;
  {
    LoopbackWorld w;
    ASSERT_TRUE(w.Load(kStage)) << w.Errors();
    w.Take();
    w.Step(3);
    SourceAt(w, "/Centre").PlayOneShot(w.Clip("test.tone"));
    w.Step(37);
    second = Channel(w.Take(), 0);
  }
  LoopbackWorld w;
  ASSERT_TRUE(w.Load(kStage)) << w.Errors();
  w.Take();
  engine::AudioSource& source = SourceAt(w, "/Centre");
  source.PlayOneShot(w.Clip("test.tone"));
  w.Step(3);
  source.PlayOneShot(w.Clip("test.tone"));
  w.Step(37);
  const std::vector<float> both = Channel(w.Take(), 0);

  EXPECT_GT(test::LastHeard(both), test::LastHeard(first) + 2000) << "the pair lasts longer than one shot";
  EXPECT_NEAR(static_cast<double>(test::LastHeard(both)), static_cast<double>(test::LastHeard(second)), 48);
  // Mixed, not cut: every sample is the sum of the two shots alone (within the output's rounding and dither).
  ASSERT_EQ(both.size(), first.size());
  float worst = 0;
  for (std::size_t i = 0; i < both.size(); ++i)
    worst = std::max(worst, std::abs(both[i] - first[i] - second[i]));
  EXPECT_LT(worst, 0.002f);
}

TEST(OpenAlAudio, ASourceIsLouderInTheChannelOnTheCamerasSideOfIt) {
  struct Case {
    const char* source;
    float cameraYaw;  // degrees about y: 90 looks along +x, so +z is on the camera's left
    int louder;       // 0 left, 1 right
  };
  const Case cases[] = {
      {"/Right", 0, 1},  {"/Left", 0, 0},   {"/Right", 180, 0},
      {"/Left", 180, 1}, {"/Ahead", 90, 0}, {"/Ahead", -90, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.source) + " with the camera turned " + std::to_string(c.cameraYaw));
    LoopbackWorld w;
    ASSERT_TRUE(w.Load(kStage)) << w.Errors();
    w->Find("/Camera")->transform().SetEulerAngles({0, c.cameraYaw, 0});
    w.Step();
    w.Take();
    SourceAt(w, c.source).PlayOneShot(w.Clip("test.tone"));
    w.Step(20);
    const std::vector<int16_t> s = w.Take();
    const double louder = test::Rms(Channel(s, c.louder));
    const double quieter = test::Rms(Channel(s, 1 - c.louder));
    EXPECT_GT(louder, 0.01);
    EXPECT_GT(louder, 2 * quieter);
  }
}

TEST(OpenAlAudio, ACentredSourceIsHeardAlikeInBothChannels) {
  LoopbackWorld w;
  ASSERT_TRUE(w.Load(kStage)) << w.Errors();
  w.Take();
  SourceAt(w, "/Centre").PlayOneShot(w.Clip("test.tone"));
  w.Step(20);
  const std::vector<int16_t> s = w.Take();
  EXPECT_NEAR(test::Rms(Channel(s, 0)), test::Rms(Channel(s, 1)), 0.01);
}

// The high-frequency energy of noise on `path` with the mixer parameter `name` at `value`.
double NoiseHighs(const std::string& path, const char* name, float value) {
  LoopbackWorld w;
  EXPECT_TRUE(w.Load(kStage)) << w.Errors();
  if (name) {
    EXPECT_TRUE(w->audio().mixer().Set(name, value));
  }
  w.Take();
  SourceAt(w, path).PlayOneShot(w.Clip("test.noise"));
  w.Step(20);
  return test::HighFrequencyEnergy(Channel(w.Take(), 0));
}

TEST(OpenAlAudio, ALowCutoffLowersTheHighsOfItsGroupAndMastersOfEveryGroup) {
  struct Case {
    const char* source;
    const char* parameter;
    double most;   // the share of the open mixer's high-frequency energy left, at most
    double least;  // and at least
  };
  const Case cases[] = {
      {"/Music", "MusicLowCutoff", 0.1, 0},           {"/Scaled", "MusicLowCutoff", 1.02, 0.98},
      {"/Scaled", "MasterLowCutoff", 0.1, 0},         {"/Centre", "MasterLowCutoff", 0.1, 0},
      {"/Music", "ScaledSoundLowCutoff", 1.02, 0.98},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.parameter) + " at 500 on " + c.source);
    const double open = NoiseHighs(c.source, nullptr, 0);
    ASSERT_GT(open, 0);
    const double ratio = NoiseHighs(c.source, c.parameter, 500) / open;
    EXPECT_LE(ratio, c.most);
    EXPECT_GE(ratio, c.least);
  }
}

TEST(OpenAlAudio, TheCutoffMapsToTheFiltersGainAtItsReferenceFrequency) {
  struct Case {
    float cutoff;
    float gain;
  };
  const Case cases[] = {{22000, 1}, {30000, 1}, {5000, 0.725f}, {500, 0.102f}, {0, 0}, {-3, 0}};
  for (const Case& c : cases) {
    EXPECT_NEAR(engine::AudioMixer::CutoffToGainHF(c.cutoff), c.gain, 0.002f) << c.cutoff;
  }
  EXPECT_LT(engine::AudioMixer::CutoffToGainHF(1000), engine::AudioMixer::CutoffToGainHF(2000));
}

TEST(OpenAlAudio, APitchOf065LowersTheZeroCrossingRateToAbout065Times) {
  struct Case {
    const char* source;
    const char* parameter;
    bool whilePlaying;  // set after the one-shot started
    double ratio;
  };
  const Case cases[] = {
      {"/Scaled", "ScaledSoundPitch", false, 0.65},
      {"/Scaled", "ScaledSoundPitch", true, 0.65},
      {"/Centre", "MasterPitch", false, 0.65},
      {"/Music", "ScaledSoundPitch", false, 1},
  };
  auto rate = [](const char* source, const char* parameter, float value, bool whilePlaying) {
    LoopbackWorld w;
    EXPECT_TRUE(w.Load(kStage)) << w.Errors();
    if (parameter && !whilePlaying) {
      w->audio().mixer().Set(parameter, value);
    }
    w.Take();
    SourceAt(w, source).PlayOneShot(w.Clip("test.tone"));
    w.Step(2);
    if (parameter && whilePlaying) {
      w->audio().mixer().Set(parameter, value);
    }
    w.Step(18);
    const std::vector<float> s = Channel(w.Take(), 0);
    // 0.1 s from the third frame on: the new pitch holds by then in every case.
    return test::ZeroCrossingRate(s, 2400, 4800);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.parameter) + (c.whilePlaying ? " while playing" : "") + " on " + c.source);
    const double open = rate(c.source, nullptr, 1, false);
    EXPECT_NEAR(open, 2000.0 / 48000, 0.002) << "a 1 kHz tone crosses zero 2000 times a second";
    EXPECT_NEAR(rate(c.source, c.parameter, 0.65f, c.whilePlaying) / open, c.ratio, 0.03);
  }
}

TEST(OpenAlAudio, AFullPoolTakesTheVoiceThatStartedFirst) {
  LoopbackWorld w;
  ASSERT_TRUE(w.Load(kStage)) << w.Errors();
  std::vector<engine::AudioSource*> sources;
  for (int i = 0; i < engine::OpenAlAudio::kVoices + 2; ++i) {
    sources.push_back(&w->CreateObject("Voice").AddComponent<engine::AudioSource>());
  }
  auto playing = [&](const engine::AudioSource* s) {
    const std::vector<uint64_t> v = w.audio().VoiceSources();
    return std::count(v.begin(), v.end(), s->Id());
  };
  // The first source plays two, one frame apart, then every other source one each.
  sources[0]->PlayOneShot(w.Clip("test.long"));
  w.Step();
  sources[0]->PlayOneShot(w.Clip("test.long"));
  for (int i = 1; i < engine::OpenAlAudio::kVoices - 1; ++i) sources[i]->PlayOneShot(w.Clip("test.long"));
  w.Step();
  EXPECT_EQ(playing(sources[0]), 2);
  const auto full = w.audio().VoiceSources();
  EXPECT_EQ(std::count(full.begin(), full.end(), 0u), 0) << "the pool is full";

  sources[engine::OpenAlAudio::kVoices - 1]->PlayOneShot(w.Clip("test.long"));
  EXPECT_EQ(playing(sources[0]), 1) << "its first one-shot, the oldest, gave up its voice";
  EXPECT_EQ(playing(sources[engine::OpenAlAudio::kVoices - 1]), 1);
  sources[engine::OpenAlAudio::kVoices]->PlayOneShot(w.Clip("test.long"));
  EXPECT_EQ(playing(sources[0]), 0) << "then its second";
  EXPECT_EQ(playing(sources[1]), 1) << "younger than both";
  sources[engine::OpenAlAudio::kVoices + 1]->PlayOneShot(w.Clip("test.long"));
  EXPECT_EQ(playing(sources[1]), 0) << "then the oldest of the rest";
  w.Step();
  EXPECT_GT(test::Rms(Channel(w.Take(), 0)), 0.01);
}

TEST(OpenAlAudio, AVoiceIsFreedWhenItEndsAndWhenItsSourceGoes) {
  LoopbackWorld w;
  ASSERT_TRUE(w.Load(kStage)) << w.Errors();
  auto busy = [&] {
    const auto v = w.audio().VoiceSources();
    return engine::OpenAlAudio::kVoices - std::count(v.begin(), v.end(), 0u);
  };
  SourceAt(w, "/Centre").PlayOneShot(w.Clip("test.blip"));
  SourceAt(w, "/Right").PlayOneShot(w.Clip("test.long"));
  w.Step();
  EXPECT_EQ(busy(), 2);
  w.Step(5);  // the 0.05 s blip is over
  EXPECT_EQ(busy(), 1);

  w->Destroy(w->Find("/Right"));
  w.Step();  // removed at the end of this frame
  EXPECT_EQ(busy(), 0);
  w.Step();  // what the mixer had already taken in still comes out
  w.Take();
  w.Step(10);
  EXPECT_EQ(test::LastHeard(Channel(w.Take(), 1)), 0u) << "the long clip stopped with its source";
}

TEST(OpenAlAudio, AVoiceFollowsItsSourceWhileItPlays) {
  LoopbackWorld w;
  ASSERT_TRUE(w.Load(kStage)) << w.Errors();
  engine::AudioSource& right = SourceAt(w, "/Right");
  right.PlayOneShot(w.Clip("test.long"));
  w.Step(10);
  w.Take();
  right.transform().SetPosition({-5, 0, 0});
  w.Step();  // moved after animation, heard from the next render on
  w.Take();
  w.Step(10);
  const std::vector<int16_t> s = w.Take();
  EXPECT_GT(test::Rms(Channel(s, 0)), 2 * test::Rms(Channel(s, 1))) << "now on the left";
}

}  // namespace
