// The SDL window: opening it with a GL context, and turning SDL's events into pointer events and key actions.
// What a press hits is the user interface's business; what is drawn is the renderer's.
#include "engine/platform/sdl_window.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <thread>
#include <utility>

namespace engine {

namespace {

struct ContextRequest {
  int profile;
  int major;
  int minor;
  bool es;
};

// The core profile first; GL ES 3.0 accepts the same shaders with another version line.
constexpr ContextRequest kRequests[] = {
    {SDL_GL_CONTEXT_PROFILE_CORE, 3, 3, false},
    {SDL_GL_CONTEXT_PROFILE_ES, 3, 0, true},
};

std::string SdlError(const char* what) { return std::string(what) + ": " + SDL_GetError(); }

}  // namespace

std::unique_ptr<SdlWindow> SdlWindow::Open(const SdlWindowOptions& options, std::string& error) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = SdlError("no video driver could start");
    return nullptr;
  }
  std::unique_ptr<SdlWindow> w(new SdlWindow());
  w->videoStarted_ = true;
  if (const char* driver = SDL_GetCurrentVideoDriver()) w->driver_ = driver;

  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  for (const ContextRequest& r : kRequests) {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, r.profile);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, r.major);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, r.minor);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    // Some drivers fix the context kind when the window is made, so each request gets a fresh window.
    w->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  options.width, options.height, flags);
    if (!w->window_) {
      error = SdlError("cannot open a window");
      return nullptr;
    }
    w->glContext_ = SDL_GL_CreateContext(w->window_);
    if (w->glContext_) {
      w->context_.es = r.es;
      break;
    }
    error = SdlError(r.es ? "no OpenGL ES 3.0 context" : "no OpenGL 3.3 core context");
    SDL_DestroyWindow(w->window_);
    w->window_ = nullptr;
  }
  if (!w->glContext_) return nullptr;
  error.clear();
  SDL_GL_MakeCurrent(w->window_, w->glContext_);
  // Vsync keeps the frame loop at the display's pace; a driver that refuses it just runs faster.
  SDL_GL_SetSwapInterval(1);
  const int version = epoxy_gl_version();
  w->context_.major = version / 10;
  w->context_.minor = version % 10;
  w->context_.es = !epoxy_is_desktop_gl();
  // With this hint on, every mouse press also arrives as a finger: the finger is the one to keep.
  w->mouseAsTouch_ = SDL_GetHintBoolean(SDL_HINT_MOUSE_TOUCH_EVENTS, SDL_FALSE) == SDL_TRUE;
  w->UpdateSize();
  SDL_DisplayMode mode{};
  const int hz = SDL_GetWindowDisplayMode(w->window_, &mode) == 0 ? mode.refresh_rate : 0;
  w->framePeriod_ = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(1.0 / std::clamp(hz > 0 ? hz : 60, 30, 240)));
  w->paced_ = options.paced;
  return w;
}

SdlWindow::~SdlWindow() {
  if (glContext_) SDL_GL_DeleteContext(glContext_);
  if (window_) SDL_DestroyWindow(window_);
  if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void SdlWindow::Poll(Input& input) {
  SDL_Event e;
  while (SDL_PollEvent(&e)) Translate(e, input);
}

void SdlWindow::Present() {
  SDL_GL_SwapWindow(window_);
  if (!paced_) return;
  // Xvfb and the offscreen driver accept vsync and then do not wait: without this a run of N frames would
  // be over before anyone could click. Behind a real vsync the swap has already waited and this sleeps ~0.
  const auto now = std::chrono::steady_clock::now();
  if (now < nextFrame_) {
    std::this_thread::sleep_until(nextFrame_);
    nextFrame_ += framePeriod_;
  } else {
    nextFrame_ = now + framePeriod_;
  }
}

bool SdlWindow::TakeScreenshotRequest() { return std::exchange(screenshotRequested_, false); }

void SdlWindow::Translate(const SDL_Event& e, Input& input) {
  switch (e.type) {
    case SDL_QUIT:
      closeRequested_ = true;
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) closeRequested_ = true;
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED) {
        UpdateSize();
      }
      break;
    case SDL_KEYDOWN:
      if (e.key.repeat) break;
      if (e.key.keysym.sym == SDLK_ESCAPE) closeRequested_ = true;
      if (e.key.keysym.sym == SDLK_F1) overlay_ = !overlay_;
      if (e.key.keysym.sym == SDLK_F12) screenshotRequested_ = true;
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      // A finger's copy as a mouse press, or a mouse press SDL also sends as a finger, would count twice.
      if (e.button.which == SDL_TOUCH_MOUSEID || mouseAsTouch_ || e.button.button != SDL_BUTTON_LEFT) break;
      const bool down = e.type == SDL_MOUSEBUTTONDOWN;
      // A release whose press began outside the window (a click that focused it) has nothing to end.
      if (!down && !mouseHeld_) break;
      mouseHeld_ = down;
      input.Queue({down ? PointerPhase::Down : PointerPhase::Up, FromWindow(e.button.x, e.button.y), 0});
      break;
    }
    case SDL_MOUSEMOTION:
      // Like a finger, the mouse only points while it is pressed.
      if (e.motion.which == SDL_TOUCH_MOUSEID || mouseAsTouch_ || !mouseHeld_) break;
      input.Queue({PointerPhase::Move, FromWindow(e.motion.x, e.motion.y), 0});
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      const Vec2 at{e.tfinger.x * size_.x, size_.y - e.tfinger.y * size_.y};
      if (e.type == SDL_FINGERDOWN) {
        input.Queue({PointerPhase::Down, at, FingerDown(e.tfinger.fingerId)});
        break;
      }
      const int id = FingerId(e.tfinger.fingerId);
      if (id < 0) break;  // a finger that went down before the window saw it
      input.Queue({e.type == SDL_FINGERUP ? PointerPhase::Up : PointerPhase::Move, at, id});
      if (e.type == SDL_FINGERUP) fingers_.erase(e.tfinger.fingerId);
      break;
    }
    default:
      break;
  }
}

void SdlWindow::UpdateSize() {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  size_ = {static_cast<float>(w), static_cast<float>(h)};
  SDL_GetWindowSize(window_, &w, &h);
  windowSize_ = {static_cast<float>(w), static_cast<float>(h)};
}

int SdlWindow::FingerDown(int64_t finger) {
  if (const int known = FingerId(finger); known >= 0) return known;
  // The lowest free id: a finger that lands while none is down becomes the pointer again.
  int id = 0;
  while (std::any_of(fingers_.begin(), fingers_.end(), [id](const auto& f) { return f.second == id; })) ++id;
  fingers_[finger] = id;
  return id;
}

int SdlWindow::FingerId(int64_t finger) const {
  const auto it = fingers_.find(finger);
  return it == fingers_.end() ? -1 : it->second;
}

Vec2 SdlWindow::FromWindow(int x, int y) const {
  // Mouse coordinates are in screen units; on a high-DPI screen one unit covers several pixels.
  const float sx = windowSize_.x > 0 ? size_.x / windowSize_.x : 1;
  const float sy = windowSize_.y > 0 ? size_.y / windowSize_.y : 1;
  return {static_cast<float>(x) * sx, size_.y - static_cast<float>(y) * sy};
}

}  // namespace engine
