// The desktop window: an SDL window with an OpenGL context, its mouse, fingers and keys turned into pointer
// events in bottom-left drawable pixels. Drawing into the context is the renderer's; when to swap is the
// loop's.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "engine/core/window.h"

union SDL_Event;
struct SDL_Window;

namespace engine {

/// How the window opens.
struct SdlWindowOptions {
  int width = 540;  ///< window size in screen units (a portrait phone by default)
  int height = 960;
  bool fullscreen = false;  ///< the desktop's resolution, no mode change
  bool paced = true;        ///< Present waits for the display's next frame; off for fixed-step runs
  std::string title = "railshot";
};

/// The kind of GL context the window got.
struct GlContextInfo {
  int major = 0;
  int minor = 0;
  bool es = false;  ///< true when the core profile was refused and GL ES serves instead
};

/// A resizable desktop window with a current OpenGL 3.3 core (or GL ES 3.0) context.
class SdlWindow final : public Window {
 public:
  /// Starts SDL video and opens the window; null with the reason in `error` when there is no display or no
  /// context of either kind.
  static std::unique_ptr<SdlWindow> Open(const SdlWindowOptions& options, std::string& error);
  ~SdlWindow() override;
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  /// Drawable size in pixels (larger than the window's size on high-DPI screens).
  Vec2 Size() const override { return size_; }
  /// At input delivery: drains SDL's queue, queueing presses, moves and releases and handling the keys.
  void Poll(Input& input) override;
  /// True once the window was closed or Escape pressed.
  bool CloseRequested() const override { return closeRequested_; }

  /// Shows the frame just drawn (swaps buffers) and holds the loop to the display's rate where the driver
  /// does not wait for it; the play loop calls it after each frame.
  void Present();
  /// Whether the debug overlay is wanted; F1 toggles it, the play loop hands it to the renderer with the
  /// frame's input.
  bool OverlayEnabled() const { return overlay_; }
  /// Sets the overlay flag (a run that starts with the overlay on).
  void SetOverlayEnabled(bool on) { overlay_ = on; }
  /// True once after F12 was pressed: the loop saves a screenshot of the frame before presenting it.
  bool TakeScreenshotRequest();
  /// The GL version and kind of the current context.
  const GlContextInfo& Context() const { return context_; }
  /// The SDL driver in use ("x11", "wayland", "offscreen"...).
  const std::string& VideoDriver() const { return driver_; }

 private:
  SdlWindow() = default;
  void Translate(const SDL_Event& e, Input& input);
  void UpdateSize();
  // The pointer id of a finger: the first finger down is 0 (it drives the pointer position), others 1...
  int FingerDown(int64_t finger);
  int FingerId(int64_t finger) const;
  // Window coordinates (top-left origin, screen units) to drawable pixels with the origin at the bottom left.
  Vec2 FromWindow(int x, int y) const;

  SDL_Window* window_ = nullptr;
  void* glContext_ = nullptr;
  bool videoStarted_ = false;
  GlContextInfo context_;
  std::string driver_;
  Vec2 size_{0, 0};
  Vec2 windowSize_{0, 0};
  std::chrono::steady_clock::duration framePeriod_{};
  bool paced_ = true;
  std::chrono::steady_clock::time_point nextFrame_{};
  bool closeRequested_ = false;
  bool overlay_ = false;
  bool screenshotRequested_ = false;
  bool mouseHeld_ = false;
  bool mouseAsTouch_ = false;  // SDL turns mouse presses into fingers too: take those, drop the mouse ones
  std::map<int64_t, int> fingers_;
};

}  // namespace engine
