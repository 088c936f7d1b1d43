// Buffering, stamping and sending of analytics events, and the JSON-lines file sink.
// The app decides the sink and the opt-out; game code only reports.
#include "engine/analytics/analytics_reporter.h"

#include <fcntl.h>
#include <fmt/core.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <exception>
#include <filesystem>
#include <system_error>

#include "engine/core/assert.h"
#include "engine/store/data_dir.h"

namespace engine {
namespace {

double WallClockSeconds() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return std::chrono::duration<double>(now).count();
}

// Text from game code may hold bytes that are not UTF-8; they are replaced rather than allowed to throw.
std::string EventLine(const AnalyticsEvent& event) {
  Json line = Json::object();
  line["time"] = FormatUtcTime(event.timestamp);
  line["event"] = event.name;
  line["params"] = event.params;
  return line.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

bool AppendAll(const std::string& file, const std::string& text, std::string& error) {
  const std::string dir = std::filesystem::path(file).parent_path().string();
  if (!dir.empty() && !EnsureDir(dir)) {
    error = fmt::format("cannot create folder {}", dir);
    return false;
  }
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = std::error_code(errno, std::generic_category()).message();
    return false;
  }
  // One write per batch keeps a batch's lines together even if two copies of the game append at once.
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = std::error_code(errno, std::generic_category()).message();
      ::close(fd);
      return false;
    }
    done += static_cast<size_t>(n);
  }
  if (::close(fd) != 0) {
    error = std::error_code(errno, std::generic_category()).message();
    return false;
  }
  return true;
}

}  // namespace

std::string FormatUtcTime(double seconds) {
  if (!std::isfinite(seconds)) seconds = 0.0;
  const long long millis = std::llround(seconds * 1000.0);
  // Floor division, so times before 1970 still read forwards.
  long long whole = millis / 1000;
  long long fraction = millis % 1000;
  if (fraction < 0) {
    fraction += 1000;
    whole -= 1;
  }
  const std::time_t t = static_cast<std::time_t>(whole);
  std::tm utc{};
  if (::gmtime_r(&t, &utc) == nullptr) return "1970-01-01T00:00:00.000Z";
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z", utc.tm_year + 1900, utc.tm_mon + 1,
                     utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, fraction);
}

std::string DefaultAnalyticsFile() { return UserDataDir() + "/analytics.jsonl"; }

void JsonLinesFileSink::Write(const std::vector<AnalyticsEvent>& events) {
  if (events.empty()) return;
  std::string text;
  for (const AnalyticsEvent& event : events) text += EventLine(event);
  std::string error;
  if (AppendAll(file_, text, error)) {
    failureReported_ = false;
    return;
  }
  if (!failureReported_) {
    fmt::print(stderr, "railshot: could not write analytics to {} ({}); dropping those events\n", file_,
               error);
    failureReported_ = true;
  }
}

AnalyticsReporter::~AnalyticsReporter() { SendNow(); }

void AnalyticsReporter::Report(std::string name, Json params) {
  if (params.is_null()) params = Json::object();
  RS_ASSERT(params.is_object(), "analytics parameters must be a JSON object");
  if (observer_) observer_(name, params);
  if (!enabled_) return;
  buffer_.push_back(AnalyticsEvent{WallClockSeconds(), std::move(name), std::move(params)});
}

void AnalyticsReporter::SendNow() {
  if (buffer_.empty() || !sink_) return;
  // Taken out before writing: a sink that throws loses this batch instead of failing on it at every send.
  std::vector<AnalyticsEvent> batch;
  batch.swap(buffer_);
  try {
    sink_->Write(batch);
  } catch (const std::exception& e) {
    if (!sinkFailureReported_) {
      fmt::print(stderr, "railshot: analytics sink failed ({}); dropping those events\n", e.what());
      sinkFailureReported_ = true;
    }
  } catch (...) {
    if (!sinkFailureReported_) {
      fmt::print(stderr, "railshot: analytics sink failed; dropping those events\n");
      sinkFailureReported_ = true;
    }
  }
}

void AnalyticsReporter::SetEnabled(bool enabled) {
  enabled_ = enabled;
  if (!enabled_) buffer_.clear();
}

AnalyticsReporter& AnalyticsService() {
  // Built on first use, so its destructor (which sends what is left) runs at exit, after main returns.
  static AnalyticsReporter& reporter = []() -> AnalyticsReporter& {
    static AnalyticsReporter instance;
    instance.SetSink(std::make_unique<JsonLinesFileSink>(DefaultAnalyticsFile()));
    return instance;
  }();
  return reporter;
}

}  // namespace engine
