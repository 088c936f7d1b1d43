// The camera's views in the window build: the follow view shows the character from behind, and an
// encounter's look-at view shows its warning marker; both read from real screenshots of a windowed run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "app/commands.h"
#include "engine/render/png_image.h"
#include "support/command_line.h"
#include "support/test_world.h"

namespace {

// Pixels that match a colour test, counted over the middle of the picture.
template <class Test>
int CountPixels(const engine::RgbaImage& image, Test test) {
  int n = 0;
  for (int y = image.height / 8; y < image.height * 7 / 8; ++y) {
    for (int x = image.width / 8; x < image.width * 7 / 8; ++x) {
      const uint8_t* p = image.At(x, y);
      if (test(p[0], p[1], p[2])) ++n;
    }
  }
  return n;
}

// Plays the camera fixture in a window for `frames` frames of 1/60 s each (a fixed step: the run takes as
// long as drawing does, not the wall clock), pressing START after a second; the screenshot.
bool Shoot(int frames, const std::string& name, engine::RgbaImage& image, std::string& out) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  const std::string dir = ::testing::TempDir();
  const std::string script = dir + "/camera_views.input.jsonl";
  {
    std::ofstream s(script);
    s << R"({ "t": 1.0, "click": "/UI/MenuPanel/StartButton" })" << '\n';
  }
  const std::string shot = dir + "/" + name + ".png";
  std::string o, e;
  const int code =
      test::RunCli({"play", test::Fixture("camera/views.json"), "--frames", std::to_string(frames), "--dt",
                    "0.0166666666666667", "--input", script, "--screenshot", shot, "--prefs",
                    dir + "/camera_views_prefs.json", "--settings", dir + "/camera_views_settings.json",
                    "--analytics", dir + "/camera_views_analytics.jsonl"},
                   &o, &e);
  unsetenv("SDL_VIDEODRIVER");
  out = o + e;
  if (code != 0) return false;
  return image.ReadPng(shot);
}

bool CharacterBlue(uint8_t r, uint8_t g, uint8_t b) { return b > 150 && r < 110 && g < 150; }
bool WarningYellow(uint8_t r, uint8_t g, uint8_t b) { return r > 200 && g > 170 && b < 90; }

TEST(CameraViews, TheFollowViewShowsTheCharacterFromBehind) {
  engine::RgbaImage image;
  std::string out;
  if (!Shoot(150, "camera_follow", image, out)) {
    SKIP_WITHOUT_WINDOW(out);
    FAIL() << out;
  }
  EXPECT_GT(CountPixels(image, CharacterBlue), 2000);
}

TEST(CameraViews, AnEncountersLookAtViewShowsItsMarker) {
  engine::RgbaImage image;
  std::string out;
  if (!Shoot(420, "camera_look_at", image, out)) {
    SKIP_WITHOUT_WINDOW(out);
    FAIL() << out;
  }
  EXPECT_NE(out.find("encounter.start x1"), std::string::npos) << out;
  EXPECT_GT(CountPixels(image, WarningYellow), 600);  // the marker, large, in the middle of the view
}

}  // namespace
