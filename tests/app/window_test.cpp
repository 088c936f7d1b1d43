// The desktop window on SDL's offscreen driver: its GL context, SDL events turned into pointer events and
// key actions, windowed runs through the command line, screenshots, and the fallback with no display.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>

#include "app/commands.h"
#include "app/play.h"
#include "engine/core/json.h"
#include "engine/core/world.h"
#include "engine/platform/sdl_window.h"
#include "engine/render/png_image.h"
#include "engine/world/create_world.h"
#include "support/command_line.h"
#include "support/probe.h"
#include "support/temp_folder.h"
#include "support/test_world.h"

namespace {

using engine::PointerEvent;
using engine::PointerPhase;

// Sets (or, with null, clears) an environment variable for one test and puts the old value back.
class ScopedEnv {
 public:
  // The old value is copied into a string before anything is changed, because setenv and unsetenv
  // may invalidate the pointer that getenv returned. A variable that was not set leaves old_
  // empty, which stays distinct from one set to an empty string.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    Set(value);
  }
  // An empty old_ becomes null here, so a variable that did not exist before is removed again
  // rather than left behind with an empty value.
  ~ScopedEnv() { Set(old_ ? old_->c_str() : nullptr); }
  // A copy would restore the variable a second time, at the end of its own life, so copying is
  // ruled out.
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  void Set(const char* value) {
    if (value) {
      setenv(name_, value, 1);
    } else {
      unsetenv(name_);
    }
  }
  // Only the pointer is kept, so the name must outlive the object; the tests here pass string
  // literals.
  const char* name_;
  std::optional<std::string> old_;
};

// Keeps the pointer events in the order Input::Deliver hands them over, so that tests can compare
// whole sequences.
struct Recorder final : engine::PointerHandler {
  void OnPointer(const PointerEvent& e) override { got.push_back(e); }
  std::vector<PointerEvent> got;
};

// Text for failure messages, such as "down (100, 760) id 0; " for one press.
std::string Describe(const std::vector<PointerEvent>& events) {
  std::ostringstream s;
  for (const PointerEvent& e : events) {
    s << (e.phase == PointerPhase::Down ? "down"
          : e.phase == PointerPhase::Up ? "up"
                                        : "move")
      << " (" << e.position.x << ", " << e.position.y << ") id " << e.id << "; ";
  }
  return s.str();
}

// Takes SDL's window coordinates, whose rows count from the top. Passing SDL_TOUCH_MOUSEID as
// `which` marks the event as the mouse copy SDL makes of a touch.
SDL_Event MouseButton(bool down, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.which = which;
  e.button.button = button;
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.x = x;
  e.button.y = y;
  return e;
}

SDL_Event MouseMotion(int x, int y, Uint32 which = 0) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.which = which;
  e.motion.x = x;
  e.motion.y = y;
  return e;
}

// Positions are fractions of the window from 0 to 1, again from the top left. The touch device is
// the same for every finger, so `finger` alone tells them apart.
SDL_Event Finger(Uint32 type, SDL_FingerID finger, float x, float y) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.touchId = 1;
  e.tfinger.fingerId = finger;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}

// With `repeat` set this is the key-down SDL sends again while a key is held, not a new press.
SDL_Event Key(SDL_Keycode key, bool repeat = false) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.state = SDL_PRESSED;
  e.key.repeat = repeat ? 1 : 0;
  e.key.keysym.sym = key;
  return e;
}

// A 540x960 window on the offscreen driver; the test skips where no video driver starts.
class DesktopWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    window_ = engine::SdlWindow::Open({}, error);
    // A skip in SetUp also keeps the test body from running, so the tests of this fixture can use
    // window_ without checking it for null.
    if (!window_) GTEST_SKIP() << "no video driver: " << error;
    engine::Input drain;
    window_->Poll(drain);  // the driver's own start-up events
  }

  // Pushes `events` through SDL's queue, polls once, and returns the pointer events delivered.
  std::vector<PointerEvent> Through(const std::vector<SDL_Event>& events) {
    // SDL_PushEvent takes a pointer to a non-const event, hence the copy. It returns 1 when the
    // event is queued, 0 when a filter drops it and a negative number on an error, so a lost event
    // fails here and not in a puzzling comparison later.
    for (SDL_Event e : events) EXPECT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    // A fresh Input for each call means the result holds what this one poll produced and nothing
    // from earlier calls.
    engine::Input input;
    window_->Poll(input);
    Recorder r;
    input.Deliver(&r);
    return r.got;
  }

  // Declared before window_ on purpose: it is set before SetUp opens the window, and since members
  // are destroyed in reverse order, the window closes while the variable still names the offscreen
  // driver.
  ScopedEnv driver_{"SDL_VIDEODRIVER", "offscreen"};
  std::unique_ptr<engine::SdlWindow> window_;
};

TEST_F(DesktopWindow, OpensAGl33CoreOrEs30ContextAndReportsDrawablePixels) {
  EXPECT_EQ(window_->VideoDriver(), "offscreen");
  const engine::GlContextInfo& gl = window_->Context();
  // Folds the version into one number, so 3.3 becomes 33 and 4.1 becomes 41, and a higher major
  // version passes whatever its minor one is.
  const int version = gl.major * 10 + gl.minor;
  EXPECT_GE(version, gl.es ? 30 : 33) << gl.major << "." << gl.minor << (gl.es ? " ES" : " core");
  EXPECT_EQ(window_->Size(), (engine::Vec2{540, 960}));
  EXPECT_FALSE(window_->CloseRequested());
  EXPECT_FALSE(window_->OverlayEnabled());
}

TEST_F(DesktopWindow, MiceAndFingersBecomePointerEventsFromTheBottomLeft) {
  struct Case {
    const char* name;
    std::vector<SDL_Event> events;
    std::vector<PointerEvent> want;
  };
  // The cases share one window, so each lifts the buttons and fingers it puts down; one left
  // pressed could leak into the next case. Mouse rows flip as 960 - y: row 200 becomes 760.
  // Fingers scale first: (0.25, 0.5) becomes x = 0.25 * 540 = 135 and y = (1 - 0.5) * 960 = 480.
  // In the case with several fingers, 40, 41 and 42 get ids 0, 1 and 2; once 40 lifts, 43 takes id
  // 0 while 42 keeps 2.
  const Case cases[] = {
      {"a mouse press, drag and release flip y",
       {MouseButton(true, 100, 200), MouseMotion(110, 210), MouseButton(false, 120, 220)},
       {{PointerPhase::Down, {100, 760}, 0},
        {PointerPhase::Move, {110, 750}, 0},
        {PointerPhase::Up, {120, 740}, 0}}},
      {"the mouse only points while pressed", {MouseMotion(10, 10)}, {}},
      {"a release with no press in the window ends nothing", {MouseButton(false, 10, 10)}, {}},
      {"other buttons do not press", {MouseButton(true, 5, 5, SDL_BUTTON_RIGHT)}, {}},
      {"a finger's copy as a mouse press is dropped",
       {MouseButton(true, 5, 5, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID), MouseMotion(6, 6, SDL_TOUCH_MOUSEID)},
       {}},
      {"fingers map from normalised coordinates to drawable pixels",
       {Finger(SDL_FINGERDOWN, 7, 0.25f, 0.5f), Finger(SDL_FINGERMOTION, 7, 0.5f, 0.25f),
        Finger(SDL_FINGERUP, 7, 0.5f, 0.25f)},
       {{PointerPhase::Down, {135, 480}, 0},
        {PointerPhase::Move, {270, 720}, 0},
        {PointerPhase::Up, {270, 720}, 0}}},
      {"the first finger is the pointer, the others count up from 1 and keep their ids",
       {Finger(SDL_FINGERDOWN, 40, 0, 0), Finger(SDL_FINGERDOWN, 41, 1, 1),
        Finger(SDL_FINGERDOWN, 42, 0.5f, 0.5f), Finger(SDL_FINGERUP, 40, 0, 0),
        Finger(SDL_FINGERMOTION, 42, 0.5f, 0), Finger(SDL_FINGERDOWN, 43, 0, 1),
        Finger(SDL_FINGERUP, 41, 1, 1), Finger(SDL_FINGERUP, 42, 0, 0), Finger(SDL_FINGERUP, 43, 0, 0)},
       {{PointerPhase::Down, {0, 960}, 0},
        {PointerPhase::Down, {540, 0}, 1},
        {PointerPhase::Down, {270, 480}, 2},
        {PointerPhase::Up, {0, 960}, 0},
        {PointerPhase::Move, {270, 960}, 2},
        {PointerPhase::Down, {0, 0}, 0},  // the pointer's id was free again
        {PointerPhase::Up, {540, 0}, 1},
        {PointerPhase::Up, {0, 960}, 2},
        {PointerPhase::Up, {0, 960}, 0}}},
      {"a finger the window never saw go down is ignored",
       {Finger(SDL_FINGERMOTION, 99, 0.5f, 0.5f), Finger(SDL_FINGERUP, 99, 0.5f, 0.5f)},
       {}},
  };
  for (const Case& c : cases) {
    const std::vector<PointerEvent> got = Through(c.events);
    bool same = got.size() == c.want.size();
    // `same` starts as the size comparison and is part of the loop condition, so want[i] is never
    // read past its end when the counts differ. Positions are compared exactly, which works
    // because the fractions used in the cases are exact in a float.
    for (std::size_t i = 0; same && i < got.size(); ++i) {
      same = got[i].phase == c.want[i].phase && got[i].position == c.want[i].position &&
             got[i].id == c.want[i].id;
    }
    EXPECT_TRUE(same) << c.name << "\n  got:  " << Describe(got) << "\n  want: " << Describe(c.want);
  }
}

TEST_F(DesktopWindow, KeysToggleTheOverlayAskForAScreenshotAndClose) {
  // The pointer events returned are of no interest here; Through serves to push the key and poll
  // once.
  Through({Key(SDLK_F1)});
  EXPECT_TRUE(window_->OverlayEnabled());
  Through({Key(SDLK_F1, /*repeat=*/true)});
  EXPECT_TRUE(window_->OverlayEnabled()) << "holding F1 must not flicker the overlay";
  Through({Key(SDLK_F1)});
  EXPECT_FALSE(window_->OverlayEnabled());

  EXPECT_FALSE(window_->TakeScreenshotRequest());
  Through({Key(SDLK_F12)});
  EXPECT_TRUE(window_->TakeScreenshotRequest());
  // Taking the request also clears it, so the second call must find nothing although no key event
  // came in between.
  EXPECT_FALSE(window_->TakeScreenshotRequest()) << "one press, one screenshot";

  EXPECT_FALSE(window_->CloseRequested());
  Through({Key(SDLK_ESCAPE)});
  EXPECT_TRUE(window_->CloseRequested());
}

TEST_F(DesktopWindow, ClosingTheWindowAsksToQuit) {
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  Through({quit});
  EXPECT_TRUE(window_->CloseRequested());
}

TEST_F(DesktopWindow, AMouseClickLandsOnTheButtonUnderItInAWorld) {
  // Window rows count from the top: row 910 is 50 pixels above the bottom, where the bottom button is.
  engine::SdlWindow* window = window_.get();
  // The world takes over the window, which leaves window_ null from the move on. The raw pointer
  // taken above stays usable as long as `owned` lives, and the last check of the test needs it.
  engine::WorldConfig config;
  config.assetsDir = test::Fixture("assets");
  config.services.window = std::move(window_);
  const std::unique_ptr<engine::World> owned = engine::CreateWorld(std::move(config));
  engine::World& world = *owned;
  world.LoadScene(test::Fixture("desktop/corners.json"));
  world.RunFrame();
  ASSERT_FALSE(world.Failed());
  const auto count = [&world] { return world.Find("/Counter")->GetComponent<test::Probe>()->count; };
  // Read after the first frame, so the checks below measure what the clicks add and do not depend
  // on the counter's starting value.
  const int before = count();

  // Press and release reach the world in the same frame, and that must be enough for a click.
  for (SDL_Event e : {MouseButton(true, 50, 910), MouseButton(false, 50, 910)}) SDL_PushEvent(&e);
  world.RunFrame();
  EXPECT_EQ(count(), before + 1) << "the bottom-left button";
  for (SDL_Event e : {MouseButton(true, 50, 50), MouseButton(false, 50, 50)}) SDL_PushEvent(&e);
  world.RunFrame();
  // The clicks add up: 1 from the bottom button, then 10 from the top one. The two rows mirror
  // each other (960 - 910 = 50), so without the flip of y the first click would hit the top button
  // and add 10 instead of 1.
  EXPECT_EQ(count(), before + 11) << "the top-left button";
  EXPECT_FALSE(window->CloseRequested());
}

TEST(DesktopWindowHints, WithMouseTouchEventsOnTheMouseSpeaksOnlyThroughFingers) {
  ScopedEnv driver("SDL_VIDEODRIVER", "offscreen");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "1");
  std::string error;
  std::unique_ptr<engine::SdlWindow> window = engine::SdlWindow::Open({}, error);
  // The hint belongs to the whole process, so it is put back before the skip below can leave the
  // test. What follows therefore relies on the window having taken the hint in while it opened.
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  if (!window) GTEST_SKIP() << "no video driver: " << error;
  engine::Input input;
  window->Poll(input);
  // SDL sends the mouse press and its finger copy: only the finger may count.
  SDL_Event events[] = {MouseButton(true, 270, 480), Finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f)};
  for (SDL_Event& e : events) SDL_PushEvent(&e);
  window->Poll(input);
  Recorder r;
  input.Deliver(&r);
  ASSERT_EQ(r.got.size(), 1u) << Describe(r.got);
  // Both events name the centre of the window: 0.5 * 540 = 270 and 960 - 480 = 480. Counting both
  // would have delivered two events at this same point, which the size check above rules out.
  EXPECT_EQ(r.got[0].position, (engine::Vec2{270, 480}));
}

TEST(DesktopWindowOptions, OpensAtTheSizeAsked) {
  ScopedEnv driver("SDL_VIDEODRIVER", "offscreen");
  std::string error;
  engine::SdlWindowOptions options;
  // Both numbers differ from the default 540x960 and from each other, so ignored options or
  // swapped sides would show.
  options.width = 300;
  options.height = 400;
  std::unique_ptr<engine::SdlWindow> window = engine::SdlWindow::Open(options, error);
  if (!window) GTEST_SKIP() << "no video driver: " << error;
  EXPECT_EQ(window->Size(), (engine::Vec2{300, 400}));
}

// ---- the play command ----

using test::RunCli;

TEST(PlayCommand, RunsTheFramesAskedOnTheWallClockAndAppliesTheInputScript) {
  ScopedEnv driver("SDL_VIDEODRIVER", "offscreen");
  const std::string trace = ::testing::TempDir() + "/play_test.trace.jsonl";
  std::string out, err;
  const int code =
      RunCli({"play", "1", "--assets", test::Fixture("assets"), "--frames", "4", "--trace", trace, "--watch",
              "/Second:Probe.count", "--input", test::Fixture("desktop/bump.input.jsonl")},
             &out, &err);
  // Code 1 is what play returns when it cannot open a window, so that outcome is looked at before
  // success is demanded.
  if (code == 1) SKIP_WITHOUT_WINDOW(out);
  ASSERT_EQ(code, 0) << out << err;
  EXPECT_NE(out.find("ran 4 frames"), std::string::npos) << out;
  std::vector<int> counts;
  // Starting below zero lets a first line at time 0 pass. Equal times in a row are accepted too,
  // since a clock may not advance visibly between quick frames; the last check then asks for real
  // progress.
  double lastT = -1;
  bool clockMoves = true;
  for (const engine::Json& line : test::ReadJsonLines(trace)) {
    if (!line.contains("watch")) continue;
    counts.push_back(line["v"].get<int>());
    clockMoves = clockMoves && line["t"].get<double>() >= lastT;
    lastT = line["t"].get<double>();
  }
  EXPECT_EQ(counts, (std::vector<int>{0, 5, 5, 5})) << "the script's call lands in frame 2";
  EXPECT_TRUE(clockMoves);
  EXPECT_GT(lastT, 0) << "three frames of the wall clock have passed by frame 4";
}

TEST(PlayCommand, TheAutoplayerTapsInTheWindowAsItDoesHeadless) {
  ScopedEnv driver("SDL_VIDEODRIVER", "offscreen");
  test::TempFolder dir;
  // Runs one command and returns its autoplay.tap events. A failed run returns a single JSON
  // string with the output instead, which the caller can tell from taps because those are objects.
  // The fixed --dt is what makes the runs comparable: on the wall clock, the window's frames would
  // not match the headless ones.
  auto taps = [&](const std::string& command, std::vector<std::string> extra) {
    const std::string trace = dir.Path() + "/" + command + ".trace.jsonl";
    std::vector<std::string> args{command,       test::Fixture("app/autoplay.json"),
                                  "--assets",    test::AssetsDir(),
                                  "--frames",    "560",
                                  "--dt",        "0.016666666666666666",
                                  "--input",     test::Fixture("app/start.input.jsonl"),
                                  "--trace",     trace,
                                  "--prefs",     dir.Path() + "/prefs.json",
                                  "--settings",  dir.Path() + "/settings.json",
                                  "--analytics", dir.Path() + "/analytics.jsonl",
                                  "--autoplay"};
    args.insert(args.end(), extra.begin(), extra.end());
    std::string out, err;
    const int code = RunCli(args, &out, &err);
    std::vector<engine::Json> got;
    if (code != 0) {
      got.push_back(engine::Json(out + err));
      return got;
    }
    for (const engine::Json& line : test::ReadJsonLines(trace)) {
      if (line.value("ev", "") == "autoplay.tap") got.push_back(line);
    }
    return got;
  };
  const std::vector<engine::Json> windowed = taps("play", {});
  if (windowed.size() == 1 && windowed[0].is_string()) SKIP_WITHOUT_WINDOW(windowed[0].get<std::string>());
  const std::vector<engine::Json> headless = taps("sim", {});
  // Two empty lists would compare equal, so a fair number of taps is required first. A failed
  // headless run also stops here, as it returns just one element.
  ASSERT_GT(headless.size(), 5u);
  EXPECT_EQ(windowed, headless) << "the same taps on the same frames at the same points";
}

TEST(PlayCommand, RefusesMalformedWindowSizes) {
  ScopedEnv driver("SDL_VIDEODRIVER", "offscreen");
  // Besides broken text, the list holds sizes of the right form with a bad value: a zero width and
  // one far too large. They must give code 2, distinct from the 1 of a run that fails, and a
  // message showing the expected form.
  for (const char* size : {"540", "540x", "x960", "0x960", "540x960x2", "540 by 960", "99999x960"}) {
    std::string err;
    EXPECT_EQ(RunCli({"play", "1", "--window", size, "--frames", "0"}, nullptr, &err), 2) << size;
    EXPECT_NE(err.find("WIDTHxHEIGHT"), std::string::npos) << size << ": " << err;
  }
  std::string out;
  // A well-formed size must get through the same option, so the refusals above cannot come from
  // rejecting everything.
  EXPECT_EQ(RunCli({"play", "1", "--assets", test::Fixture("assets"), "--window", "300x400", "--frames", "0"},
                   &out),
            0)
      << out;
}

TEST(PlayCommand, WithoutADisplayPlayingFallsBackToTheHeadlessRunAndPlayRefuses) {
  // SDL can find a display through either variable, so both are removed. They stay removed until
  // the test ends, which covers the play command at the bottom as well.
  ScopedEnv display("DISPLAY", nullptr);
  ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
  struct Case {
    const char* name;
    const char* driver;  // SDL_VIDEODRIVER, or null for none
    const char* says;    // the one line's reason
  };
  const Case cases[] = {
      {"no display named at all", nullptr, "no display"},
      {"a video driver that cannot start", "no-such-driver", "no video driver could start"},
  };
  for (const Case& c : cases) {
    // A null driver removes SDL_VIDEODRIVER, so a value set in the environment of the test run
    // cannot supply a driver in the first case.
    ScopedEnv driver("SDL_VIDEODRIVER", c.driver);
    std::string out, err;
    // No arguments at all means plain playing, which must still succeed without a window: the
    // reason goes to the error stream and the run's result to the output.
    EXPECT_EQ(RunCli({}, &out, &err), 0) << c.name << ": " << out << err;
    EXPECT_NE(err.find(c.says), std::string::npos) << c.name << ": " << err;
    EXPECT_NE(err.find("running the game headless for 1800 frames"), std::string::npos)
        << c.name << ": " << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << c.name << ": one line, got " << err;
    EXPECT_NE(out.find("ran 1800 frames"), std::string::npos) << c.name << ": " << out;
  }
  ScopedEnv driver("SDL_VIDEODRIVER", "no-such-driver");
  std::string out;
  // Asking for play by name means asking for a window, so here a missing one is a failure with
  // code 1 and not a reason to run headless.
  EXPECT_EQ(RunCli({"play", "1", "--assets", test::Fixture("assets"), "--frames", "3"}, &out), 1);
  EXPECT_NE(out.find("cannot open a window"), std::string::npos) << out;
}

// ---- screenshots ----

TEST(Screenshots, TheLastFrameOfLevelOneIsSavedAsAPortraitPicture) {
  ScopedEnv driver("SDL_VIDEODRIVER", "offscreen");
  const std::string shot = ::testing::TempDir() + "/play_level1.png";
  // A picture left by an earlier run would otherwise satisfy the checks even if this run wrote
  // none.
  std::remove(shot.c_str());
  std::string out;
  const int code = RunCli({"play", "1", "--frames", "30", "--screenshot", shot, "--prefs",
                           ::testing::TempDir() + "/play_shot_prefs.json", "--settings",
                           ::testing::TempDir() + "/play_shot_settings.json", "--analytics",
                           ::testing::TempDir() + "/play_shot_analytics.jsonl"},
                          &out);
  if (code == 1) SKIP_WITHOUT_WINDOW(out);
  ASSERT_EQ(code, 0) << out;
  engine::RgbaImage image;
  ASSERT_TRUE(image.ReadPng(shot)) << shot;
  EXPECT_EQ(image.width, 540);
  EXPECT_EQ(image.height, 960);
  // The sky's gradient alone gives many colours; a frame read before drawing or after the swap gives one.
  std::set<uint32_t> colours;
  // Samples every 97th pixel at four bytes each, about 5,300 of the 518,400. As 540 is not a
  // multiple of 97, the samples shift from row to row and do not stay in the same columns. Alpha
  // is left out of the key, so pixels differing only in transparency count as one colour.
  for (std::size_t i = 0; i + 3 < image.pixels.size(); i += 4 * 97) {
    colours.insert(image.pixels[i] | image.pixels[i + 1] << 8 | image.pixels[i + 2] << 16);
  }
  EXPECT_GT(colours.size(), 20u);
}

TEST(Screenshots, AScreenshotThatCannotBeWrittenFailsTheRun) {
  ScopedEnv driver("SDL_VIDEODRIVER", "offscreen");
  // The folders in this path are not created here, so the frames can run normally and the failure
  // comes from writing the picture.
  const std::string shot = ::testing::TempDir() + "/no/such/folder/shot.png";
  std::string out;
  const int code =
      RunCli({"play", "1", "--assets", test::Fixture("assets"), "--frames", "2", "--screenshot", shot}, &out);
  if (code == 1) SKIP_WITHOUT_WINDOW(out);
  EXPECT_EQ(code, 1);
  EXPECT_NE(out.find(shot + ": no screenshot: cannot write the file"), std::string::npos) << out;
}

TEST(Screenshots, AreNamedAfterTheMomentInLocalTime) {
  {
    // The name is built from local time, so the zone is fixed to make the result the same on every
    // machine: 1700000000 seconds is 22:13:20 on 14 November 2023 in UTC. tzset makes the C
    // library read the changed TZ.
    ScopedEnv tz("TZ", "UTC");
    tzset();
    EXPECT_EQ(railshot::ScreenshotName(1700000000), "railshot-20231114-221320.png");
  }
  // This has to come after the block, once the old TZ is back; otherwise later tests in the same
  // process could keep running in UTC.
  tzset();
}

}  // namespace
