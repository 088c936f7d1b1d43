// The game's sound as rendered through OpenAL's loopback device: the tip heard while time stands still, a
// sound that plays on through a scene load, the slow-motion mixer effects as watched values, and
// `sim --audio-out` writing a frame's real time of samples per frame into a WAV file.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "app/sim_runner.h"
#include "engine/scene/watch.h"
#include "sound/sound_controller.h"
#include "sound/sound_manager.h"
#include "support/command_line.h"
#include "support/env_override.h"
#include "support/loopback_world.h"
#include "support/temp_folder.h"

namespace railshot {
namespace {

using test::Channel;

TEST(SoundOutput, TheTipIsHeardWhileTimeStandsStill) {
  test::LoopbackWorld w;
  ASSERT_TRUE(w.Load(test::Fixture("sound/shipped.json"))) << w.Errors();
  w->time().SetScale(0);
  w.Step(5);
  // Take returns the samples rendered since the last call and empties the buffer. Its result is
  // dropped here so that the next one covers only the ten frames after the tip.
  w.Take();
  SoundManager::Instance()->PlayTip();
  w.Step(10);
  const std::vector<int16_t> s = w.Take();
  // At 48000 Hz a frame of 1/60 s is 800 samples for each channel; ten frames in two channels make
  // 16000 values.
  EXPECT_EQ(s.size(), 10u * 800 * 2) << "sound runs on real time, whatever the time scale";
  EXPECT_GT(test::Rms(Channel(s, 0)), 0.01);
  EXPECT_NEAR(test::Rms(Channel(s, 0)), test::Rms(Channel(s, 1)), 0.005) << "the tip is not placed anywhere";
}

TEST(SoundOutput, TheSoundObjectPlaysOnThroughASceneLoad) {
  test::LoopbackWorld w;
  ASSERT_TRUE(w.Load(test::Fixture("sound/shipped.json"))) << w.Errors();
  SoundManager* sound = SoundManager::Instance();
  // A positional copy belongs to the scene and goes with it; the sound object's own source stays.
  sound->PlayExplosion({0, 0, 3});
  sound->PlayEndLevelDigital();
  // Both sounds must have started before the scene changes, or the voice count at the end would
  // prove nothing about the explosion being stopped.
  w.Step(3);
  w->LoadScene(test::Fixture("sound/second.json"));
  w.Step();
  ASSERT_FALSE(w->Failed()) << w.Errors();
  // Drops what was rendered before and during the change of scene, so the loudness below is
  // measured only on the six frames after it.
  w.Take();
  w.Step(6);
  const std::vector<float> after = Channel(w.Take(), 0);
  EXPECT_EQ(SoundManager::Instance(), sound);
  EXPECT_GT(test::Rms(after), 0.005) << "the jingle goes on";
  // A voice that plays nothing is listed with source 0. The list's size less its zeros is the
  // number of voices in use, and the one left is the jingle's.
  const auto voices = w.audio().VoiceSources();
  EXPECT_EQ(voices.size() - static_cast<std::size_t>(std::count(voices.begin(), voices.end(), 0u)), 1u)
      << "the explosion's copy went with its scene, and its voice with it";
}

TEST(SoundOutput, SlowMotionLowersTheMusicsCutoffAndTheScaledSoundsPitchOverOneRealSecond) {
  // With frames of 0.05 s the effect's one second takes 20 steps, few enough to work out the
  // expected values by hand.
  test::LoopbackWorld w(0.05);
  ASSERT_TRUE(w.Load(test::Fixture("sound/shipped.json"))) << w.Errors();
  engine::Watcher watcher;
  for (const char* name :
       {"audio.MusicLowCutoff", "audio.ScaledSoundPitch", "audio.MasterLowCutoff", "audio.MusicPitch"}) {
    // Add returns the reason for a refusal, so an empty string means the name was accepted.
    ASSERT_EQ(watcher.Add(name), "") << name;
  }
  auto read = [&](const char* name) { return engine::Watcher::Read(w.world(), name).get<double>(); };
  EXPECT_DOUBLE_EQ(read("audio.MusicLowCutoff"), 22000);
  EXPECT_DOUBLE_EQ(read("audio.ScaledSoundPitch"), 1);
  w->time().SetScale(0);  // the effects run on real time

  struct Step {
    int frames;     // frames of 0.05 s run since the last row
    double cutoff;  // 500 + 21500 w, with w the curve (a smooth step) at 1 - t
    double pitch;   // 0.65 + 0.35 w
  };
  // SlowMo(true) steps once at once (t = 0.05), then once per frame.
  SoundController::Instance()->SlowMo(true);
  // In the first row t = 0.05, so the curve is taken at 0.95: w = 3 * 0.95^2 - 2 * 0.95^3 =
  // 0.99275, which gives 500 + 21500 * 0.99275 = 21844.1 and 0.65 + 0.35 * 0.99275 = 0.997463.
  // Nine more frames reach t = 0.5 and w = 0.5, ten more t = 1 and w = 0. The last row shows that
  // the values then stay put.
  const Step down[] = {{0, 21844.1, 0.997463}, {9, 11250, 0.825}, {10, 500, 0.65}, {5, 500, 0.65}};
  for (const Step& s : down) {
    w.Step(s.frames);
    EXPECT_NEAR(read("audio.MusicLowCutoff"), s.cutoff, 0.5);
    EXPECT_NEAR(read("audio.ScaledSoundPitch"), s.pitch, 1e-4);
  }
  EXPECT_DOUBLE_EQ(read("audio.MasterLowCutoff"), 22000) << "only the music is filtered";
  EXPECT_DOUBLE_EQ(read("audio.MusicPitch"), 1) << "only the scaled sounds are pitched";
  SoundController::Instance()->SlowMo(false);
  w.Step(20);
  EXPECT_NEAR(read("audio.MusicLowCutoff"), 22000, 0.01);
  EXPECT_NEAR(read("audio.ScaledSoundPitch"), 1, 1e-6);
}

TEST(SoundOutput, AScriptCanAskForSlowMotionAndTheTraceFollowsTheMixer) {
  test::TempFolder dir;
  SimOptions options;
  options.scene = test::Fixture("sound/shipped.json");
  options.assetsDir = test::AssetsDir();
  options.frames = 70;
  options.inputFile = test::Fixture("sound/slow_mo.input.jsonl");
  options.watches = {"audio.MusicLowCutoff", "audio.ScaledSoundPitch"};
  options.traceFile = dir.Path() + "/trace.jsonl";
  ASSERT_TRUE(RunSim(options).ok);
  std::map<std::pair<int, std::string>, double> v;
  for (const engine::Json& line : test::ReadJsonLines(options.traceFile)) {
    // The trace mixes watched values with other events, so only lines with a "watch" key are
    // taken, filed under frame and name.
    if (line.contains("watch")) v[{line["frame"].get<int>(), line["watch"].get<std::string>()}] = line["v"];
  }
  EXPECT_DOUBLE_EQ((v[{1, "audio.MusicLowCutoff"}]), 22000);
  EXPECT_LT((v[{2, "audio.MusicLowCutoff"}]), 22000) << "the call in frame 2 takes its first step at once";
  // Frame 2 takes the first step, so frame 31 takes the thirtieth, and 30 steps of 1/60 s are 0.5
  // s. The effect is over by frame 61, which is why frame 70 shows the final values.
  EXPECT_NEAR((v[{31, "audio.MusicLowCutoff"}]), 11250, 1) << "half way after 0.5 s";
  EXPECT_NEAR((v[{31, "audio.ScaledSoundPitch"}]), 0.825, 1e-4);
  EXPECT_DOUBLE_EQ((v[{70, "audio.MusicLowCutoff"}]), 500);
  EXPECT_NEAR((v[{70, "audio.ScaledSoundPitch"}]), 0.65, 1e-6);
}

TEST(SoundOutput, AMixerWatchMustNameAParameterOfTheMixer) {
  engine::Watcher watcher;
  // The flag says whether the name must be accepted. A name has to match as a whole and in its
  // exact case: a mixer group without a parameter is refused, and so is a valid name with a letter
  // added.
  const std::pair<const char*, bool> names[] = {
      {"audio.MasterLowCutoff", true},
      {"audio.UnscaledSoundPitch", true},
      {"audio.MusicVolume", false},
      {"audio.Music", false},
      {"audio.", false},
      {"audio.musicPitch", false},
      {"audio.ScaledSoundPitchX", false},
  };
  for (const auto& [name, ok] : names) EXPECT_EQ(watcher.Add(name).empty(), ok) << name;
}

// The cast to unsigned char matters where char is signed: the byte 0xBB, found in the sample rate
// 48000 (0xBB80), would otherwise widen to 0xFFFFFFBB and spoil the number put together from it.
uint32_t Byte(const std::string& b, std::size_t at) { return static_cast<unsigned char>(b[at]); }
// WAV numbers are stored lowest byte first: 80 BB 00 00 reads as 0x80 + 0xBB * 256 = 48000.
uint32_t Le32(const std::string& b, std::size_t at) {
  return Byte(b, at) | (Byte(b, at + 1) << 8) | (Byte(b, at + 2) << 16) | (Byte(b, at + 3) << 24);
}
uint32_t Le16(const std::string& b, std::size_t at) { return Byte(b, at) | (Byte(b, at + 1) << 8); }

TEST(SoundOutput, SimAudioOutWritesAFramesRealTimeOfSamplesPerFrameIntoAWavFile) {
  test::EnvOverride env("ALSOFT_DRIVERS", "null");
  test::TempFolder dir;
  struct Case {
    int frames;
    double dt;
    uint32_t sampleFrames;
  };
  // 1/60 s is 800 sample frames; 1/7 s leaves fractions that add up to whole seconds.
  const Case cases[] = {{60, 1.0 / 60, 48000}, {7, 1.0 / 7, 48000}, {3, 0.25, 36000}};
  // For the second case 48000 / 7 is 6857.14 sample frames. Cutting the fraction off in every
  // frame would give 7 * 6857 = 47999, so reaching 48000 needs the remainder carried from frame to
  // frame.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.frames) + " frames of " + std::to_string(c.dt));
    // All cases write to the same path. The last file is shorter than the one before it, so its
    // exact size also shows that old contents are replaced.
    const std::string file = dir.Path() + "/run.wav";
    SimOptions options;
    options.scene = test::Fixture("sound/shipped.json");
    options.assetsDir = test::AssetsDir();
    options.frames = c.frames;
    options.dt = c.dt;
    options.audioOut = file;
    const SimResult result = RunSim(options);
    ASSERT_TRUE(result.ok) << (result.problems.empty() ? "" : result.problems.front().ToString());
    const std::string bytes = test::ReadBytes(file);
    // The header takes 44 bytes. The test stops here if the file is shorter, because the reads
    // below index into it without a check of their own.
    ASSERT_GE(bytes.size(), 44u);
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(Le16(bytes, 20), 1u) << "PCM";
    EXPECT_EQ(Le16(bytes, 22), 2u) << "stereo";
    EXPECT_EQ(Le32(bytes, 24), 48000u);
    EXPECT_EQ(Le16(bytes, 34), 16u);
    // A sample frame is two channels of 16 bits, thus 4 bytes: 48000 of them make 192000 bytes of
    // data. The size at offset 4 leaves out the first 8 bytes of the file, so it is 36 + 192000.
    EXPECT_EQ(Le32(bytes, 40), c.sampleFrames * 4);
    EXPECT_EQ(Le32(bytes, 4), 36 + c.sampleFrames * 4);
    EXPECT_EQ(bytes.size(), 44 + c.sampleFrames * 4);
  }
}

TEST(SoundOutput, SimAudioOutIntoAFolderIsRefusedBeforeTheRun) {
  test::EnvOverride env("ALSOFT_DRIVERS", "null");
  test::TempFolder dir;
  SimOptions options;
  options.scene = test::Fixture("sound/shipped.json");
  options.assetsDir = test::AssetsDir();
  options.frames = 5;
  options.audioOut = dir.Path();
  const SimResult result = RunSim(options);
  EXPECT_FALSE(result.ok);
  // An output path that can't be written has to be found before the first frame, so that a long
  // run isn't lost at its end.
  EXPECT_EQ(result.framesRun, 0);
  ASSERT_FALSE(result.problems.empty());
  EXPECT_NE(result.problems.front().ToString().find("--audio-out"), std::string::npos);
}

TEST(SoundOutput, PlayingGoesOnSilentlyWithOpenAlsNullDriverOrWithoutASoundDevice) {
  test::EnvOverride video("SDL_VIDEODRIVER", "offscreen");
  test::TempFolder dir;
  // "null" opens a device that plays to nowhere; a driver that does not exist leaves OpenAL with no device.
  for (const char* driver : {"null", "no-such-driver"}) {
    SCOPED_TRACE(driver);
    test::EnvOverride audio("ALSOFT_DRIVERS", driver);
    std::string out, err;
    // Preferences, settings and analytics all go into the temporary folder, so the run neither
    // reads nor changes those of the user.
    const int code = test::RunCli({"play", test::Fixture("sound/shipped.json"), "--assets", test::AssetsDir(),
                                   "--frames", "5", "--prefs", dir.Path() + "/prefs", "--settings",
                                   dir.Path() + "/settings", "--analytics", dir.Path() + "/analytics"},
                                  &out, &err);
    // Exit code 1 may only mean that no window could be opened on this machine, so the output goes
    // to the skip macro before the code is judged.
    if (code == 1) SKIP_WITHOUT_WINDOW(out);
    ASSERT_EQ(code, 0) << out << err;
    EXPECT_NE(out.find("ran 5 frames"), std::string::npos) << out;
  }
}

}  // namespace
}  // namespace railshot
