// The figures of one run for `sim --stats`: each frame's time and heap allocations, the scene loads, and how
// long the program took to its first frame's end. Which frames are steady is decided by the runner.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace railshot {

/// Frame times and allocations of a run, summed up as one JSON object.
class RunStats {
 public:
  /// Room for `frames` frames (below 0: unknown), so that recording never allocates inside a frame.
  explicit RunStats(int frames = -1);

  /// Just before a frame: starts its clock and its allocation count.
  void BeginFrame();
  /// Just after it: `loadedScene` when it loaded a scene, `steady` when it loaded none and made no object.
  /// This ends the frame's time; its allocations go on being counted until EndSampling.
  void EndFrame(bool loadedScene, bool steady);
  /// Just after the watches are sampled for the frame that EndFrame ended: what the sampling allocated
  /// counts as that frame's, its time does not.
  void EndSampling();

  /// Frames recorded so far.
  std::size_t Frames() const { return frameUs_.size(); }
  /// {"frames", "frame_us": {mean, p50, p99, max}, "steady_allocs_per_frame": {mean, max},
  /// "allocs_per_frame": {mean, max}, "load_ms": [...], "first_frame_ms"} on one line; figures of no
  /// frame at all are null.
  std::string ToJson() const;

  /// Milliseconds since the process started (the kernel's record of it, else this program's first static
  /// initialisation).
  static double MsSinceProcessStart();

 private:
  std::chrono::steady_clock::time_point start_;
  uint64_t allocsAtStart_ = 0;
  uint64_t allocsAtEnd_ = 0;  // when the last frame ended
  bool lastSteady_ = false;
  std::vector<double> frameUs_;
  std::vector<uint64_t> allocs_;
  std::vector<uint64_t> steadyAllocs_;
  std::vector<double> loadMs_;
  double firstFrameMs_ = -1;
};

}  // namespace railshot
