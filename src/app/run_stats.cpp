// Recording frames and writing the run's figures; the process's start time read from /proc.
// The frame loop and what a frame does are the simulation runner's and the world's.
#include "app/run_stats.h"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>

#include "app/allocation_counter.h"
#include "engine/core/json.h"

namespace railshot {
namespace {

// The fallback start: as early as this program's own code runs.
const std::chrono::steady_clock::time_point kStaticStart = std::chrono::steady_clock::now();

// Seconds since boot at which the kernel started this process; negative when /proc cannot tell.
double KernelStartSeconds() {
  std::ifstream in("/proc/self/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The program's name, in parentheses, may hold spaces: the fields are counted after its closing one.
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  // After the name come the state (field 3) and so on; the start time is field 22.
  for (int i = 3; i < 22 && fields >> field; ++i) {
  }
  unsigned long long ticks = 0;
  if (!(fields >> ticks)) return -1;
  const long perSecond = ::sysconf(_SC_CLK_TCK);
  return perSecond > 0 ? static_cast<double>(ticks) / static_cast<double>(perSecond) : -1;
}

// To `decimals` places, as the nearest double to that decimal (so that it prints as the decimal).
double Rounded(double v, int decimals) {
  const double scale = std::pow(10.0, decimals);
  return std::round(v * scale) / scale;
}

engine::Json MeanMax(const std::vector<uint64_t>& values) {
  if (values.empty()) return {{"mean", nullptr}, {"max", nullptr}};
  double sum = 0;
  for (uint64_t v : values) sum += static_cast<double>(v);
  return {{"mean", Rounded(sum / static_cast<double>(values.size()), 3)},
          {"max", *std::max_element(values.begin(), values.end())}};
}

// The nearest-rank percentile of sorted values.
double Percentile(const std::vector<double>& sorted, double p) {
  const auto rank = static_cast<std::size_t>(std::ceil(p / 100.0 * static_cast<double>(sorted.size())));
  return sorted[std::clamp<std::size_t>(rank, 1, sorted.size()) - 1];
}

}  // namespace

RunStats::RunStats(int frames) {
  if (frames > 0) {
    const auto n = static_cast<std::size_t>(frames);
    frameUs_.reserve(n);
    allocs_.reserve(n);
    steadyAllocs_.reserve(n);
  }
  loadMs_.reserve(16);
}

double RunStats::MsSinceProcessStart() {
  const double started = KernelStartSeconds();
  timespec now{};
  if (started >= 0 && ::clock_gettime(CLOCK_BOOTTIME, &now) == 0) {
    const double since = static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9 - started;
    if (since >= 0) return since * 1000.0;
  }
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - kStaticStart).count();
}

void RunStats::BeginFrame() {
  allocsAtStart_ = AllocationsOnThisThread();
  start_ = std::chrono::steady_clock::now();
}

void RunStats::EndFrame(bool loadedScene, bool steady) {
  const auto end = std::chrono::steady_clock::now();
  lastSteady_ = steady;
  const uint64_t allocs = AllocationsOnThisThread() - allocsAtStart_;
  const double us = std::chrono::duration<double, std::micro>(end - start_).count();
  frameUs_.push_back(us);
  allocs_.push_back(allocs);
  if (steady) steadyAllocs_.push_back(allocs);
  if (loadedScene) loadMs_.push_back(us / 1000.0);
  if (firstFrameMs_ < 0) firstFrameMs_ = MsSinceProcessStart();
  // From here on: the recording above (and the first frame's look at /proc) is no one's.
  allocsAtEnd_ = AllocationsOnThisThread();
}

void RunStats::EndSampling() {
  if (allocs_.empty()) return;
  const uint64_t sampling = AllocationsOnThisThread() - allocsAtEnd_;
  allocs_.back() += sampling;
  if (lastSteady_) steadyAllocs_.back() += sampling;
  allocsAtEnd_ += sampling;  // sampled twice, the second adds only its own
}

std::string RunStats::ToJson() const {
  engine::Json out;
  out["frames"] = frameUs_.size();
  if (frameUs_.empty()) {
    out["frame_us"] = {{"mean", nullptr}, {"p50", nullptr}, {"p99", nullptr}, {"max", nullptr}};
  } else {
    std::vector<double> sorted = frameUs_;
    std::sort(sorted.begin(), sorted.end());
    double sum = 0;
    for (double v : sorted) sum += v;
    out["frame_us"] = {{"mean", Rounded(sum / static_cast<double>(sorted.size()), 2)},
                       {"p50", Rounded(Percentile(sorted, 50), 2)},
                       {"p99", Rounded(Percentile(sorted, 99), 2)},
                       {"max", Rounded(sorted.back(), 2)}};
  }
  out["steady_allocs_per_frame"] = MeanMax(steadyAllocs_);
  out["allocs_per_frame"] = MeanMax(allocs_);
  engine::Json loads = engine::Json::array();
  for (double ms : loadMs_) loads.push_back(Rounded(ms, 3));
  out["load_ms"] = std::move(loads);
  out["first_frame_ms"] = firstFrameMs_ < 0 ? engine::Json(nullptr) : engine::Json(Rounded(firstFrameMs_, 3));
  return out.dump();
}

}  // namespace railshot
