// Playing in a desktop window: the sim runner's set-up on the wall clock, with the SDL window, drawing,
// presenting, screenshots and the no-display fallback. The game and the frame loop are the runner's.
#pragma once

#include <ctime>
#include <string>

#include "app/sim_runner.h"

namespace railshot {

/// What one windowed run does: everything a headless run takes (its `dt` aside), plus the window.
struct PlayOptions {
  SimOptions sim;  ///< `sim.frames` below 0: until the window is closed
  int width = 540;
  int height = 960;
  bool fullscreen = false;
  std::string screenshotFile;  ///< a PNG of the last frame; empty: none
  bool fixedStep = false;      ///< each frame advances `sim.dt` of real time, drawn as fast as it can be
};

/// Plays a scene in a window on the wall clock. When no window can open, the result is not ok, says why,
/// and `noWindow` (if given) is set.
SimResult RunPlay(const PlayOptions& options, bool* noWindow = nullptr);
/// Why no display can be reached (no DISPLAY, WAYLAND_DISPLAY or SDL_VIDEODRIVER), or "" when one may be.
std::string NoDisplayReason();
/// The name of a screenshot taken at `when` (local time): railshot-YYYYmmdd-HHMMSS.png.
std::string ScreenshotName(std::time_t when);

}  // namespace railshot
