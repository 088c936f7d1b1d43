// The desktop host: opens the window, starts the GL renderer in its context, presents frames, saves
// screenshots. What makes a run (scripts, prefs, trace, watches, the scene and its frames) is the runner's.
#include "app/play.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/audio/openal_audio.h"
#include "engine/core/world.h"
#include "engine/platform/sdl_window.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/png_image.h"
#include "engine/store/data_dir.h"
#include "engine/world/create_world.h"

namespace railshot {

namespace {

// The real window for sizes, pointer events and keys; the input script's lines land in the same input
// delivery.
class DesktopWindow final : public engine::Window {
 public:
  DesktopWindow(std::unique_ptr<engine::SdlWindow> sdl, ScriptedWindow& scripted,
                engine::GlRenderer* renderer)
      : sdl_(std::move(sdl)), scripted_(scripted), renderer_(renderer) {}
  engine::Vec2 Size() const override { return sdl_->Size(); }
  void Poll(engine::Input& input) override {
    sdl_->Poll(input);
    // Input comes before drawing in a frame: F1 shows in the very frame it was pressed.
    renderer_->SetOverlayEnabled(sdl_->OverlayEnabled());
    scripted_.Poll(input);
  }
  bool CloseRequested() const override { return sdl_->CloseRequested(); }

 private:
  std::unique_ptr<engine::SdlWindow> sdl_;
  ScriptedWindow& scripted_;      // the runner's; it outlives the world
  engine::GlRenderer* renderer_;  // owned by the world, which drops it before the window
};

class DesktopHost final : public RunHost {
 public:
  explicit DesktopHost(const PlayOptions& options) : options_(options) {}

  bool Configure(engine::WorldConfig& config, const InputScript&, ScriptedWindow& scripted,
                 std::string& error) override {
    engine::SdlWindowOptions w;
    w.width = options_.width;
    w.height = options_.height;
    w.fullscreen = options_.fullscreen;
    w.paced = !options_.fixedStep;
    std::unique_ptr<engine::SdlWindow> sdl = engine::SdlWindow::Open(w, error);
    if (!sdl) {
      windowFailed_ = true;
      error = "cannot open a window: " + error;
      return false;
    }
    // The renderer binds to the context the window just made current.
    auto renderer = std::make_unique<engine::GlRenderer>();
    if (!renderer->Ok()) {
      windowFailed_ = true;
      error = "cannot draw in the window: " + renderer->Error();
      return false;
    }
    sdl_ = sdl.get();
    gl_ = renderer.get();
    // A windowed run keeps the wall clock unless given a step; a script's recorded deltas are for headless
    // replays.
    if (options_.fixedStep) {
      config.clock = std::make_unique<engine::FixedClock>(options_.sim.dt);
    } else {
      config.clock = std::make_unique<engine::RealClock>();
    }
    config.services.window = std::make_unique<DesktopWindow>(std::move(sdl), scripted, gl_);
    config.services.renderer = std::move(renderer);
    // Without a sound device (or with OpenAL's null driver) the game plays on, silent.
    std::string audioError;
    if (std::unique_ptr<engine::OpenAlAudio> audio = engine::OpenAlAudio::OpenDefault(audioError)) {
      config.services.audio = std::move(audio);
    } else {
      std::fprintf(stderr, "railshot: %s; playing without sound\n", audioError.c_str());
    }
    return true;
  }

  bool AfterFrame(engine::World&, bool last) override {
    const bool closing = sdl_->CloseRequested();
    // The back buffer holds this frame only until the swap: read it first.
    if (sdl_->TakeScreenshotRequest()) SaveKeyScreenshot();
    if ((last || closing) && !options_.screenshotFile.empty()) Save(options_.screenshotFile);
    sdl_->Present();
    return !closing;
  }

  std::vector<Problem> Problems() const override { return problems_; }
  bool WindowFailed() const { return windowFailed_; }

 private:
  bool Save(const std::string& path) {
    engine::RgbaImage image;
    std::string error;
    if (!gl_->ReadPixels(image.pixels, image.width, image.height)) {
      error = "the renderer could not read the frame back";
    } else if (!image.WritePng(path)) {
      error = "cannot write the file";
    } else {
      return true;
    }
    problems_.push_back({path, "no screenshot: " + error});
    return false;
  }

  // F12 in the middle of play: the data folder when it can be made, else the working folder.
  void SaveKeyScreenshot() {
    const std::string dir = engine::UserDataDir();
    const std::string name = ScreenshotName(std::time(nullptr));
    if (Save(engine::EnsureDir(dir) ? dir + "/" + name : name)) return;
    // A key press is not a fault of the run: say so on the spot and carry on playing.
    std::fprintf(stderr, "railshot: %s\n", problems_.back().ToString().c_str());
    problems_.pop_back();
  }

  const PlayOptions& options_;
  engine::SdlWindow* sdl_ = nullptr;  // owned by the world's window
  engine::GlRenderer* gl_ = nullptr;  // owned by the world
  std::vector<Problem> problems_;
  bool windowFailed_ = false;
};

}  // namespace

SimResult RunPlay(const PlayOptions& options, bool* noWindow) {
  DesktopHost host(options);
  SimOptions sim = options.sim;
  sim.flushTrace = true;
  SimResult result = RunScene(sim, host);
  if (noWindow) *noWindow = host.WindowFailed();
  return result;
}

std::string NoDisplayReason() {
  const auto set = [](const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
  };
  if (set("SDL_VIDEODRIVER") || set("DISPLAY") || set("WAYLAND_DISPLAY")) return "";
  return "no display (neither DISPLAY, WAYLAND_DISPLAY nor SDL_VIDEODRIVER is set)";
}

std::string ScreenshotName(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  return std::string("railshot-") + stamp + ".png";
}

}  // namespace railshot
