// Buffering, stamping and sending of analytics events, and the JSON-lines file sink.
// The app decides the sink and the opt-out; game code only reports.
#include "engine/analytics/analytics_reporter.h"

#include <fmt/core.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <exception>
#include <filesystem>

#include "engine/core/assert.h"
#include "engine/core/file_io.h"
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

// How an append went: the bytes that reached the file, and why the rest did not.
struct Append {
  std::size_t written = 0;
  bool notRegular = false;
  std::string error;
};

Append AppendAll(const std::string& file, const std::string& text) {
  Append result;
  if (file == "-") {
    result.written = std::fwrite(text.data(), 1, text.size(), stdout);
    if (result.written != text.size() || std::fflush(stdout) != 0) {
      result.error = ErrnoText(errno);
    }
    return result;
  }
  const std::string dir = std::filesystem::path(file).parent_path().string();
  if (!dir.empty() && !EnsureDir(dir)) {
    result.error = fmt::format("cannot create folder {}", dir);
    return result;
  }
  OutputOpen opened = OpenOutput(file, true, 0600);
  if (opened.fd < 0) {
    result.notRegular = opened.notRegular;
    result.error = std::move(opened.error);
    return result;
  }
  const int fd = opened.fd;
  // A run killed in the middle of a line left it torn: the next line must not be glued to it.
  struct stat st {};
  char last = '\n';
  const bool torn =
      ::fstat(fd, &st) == 0 && st.st_size > 0 && ::pread(fd, &last, 1, st.st_size - 1) == 1 && last != '\n';
  const std::size_t prefix = torn ? 1 : 0;
  std::string out(prefix, '\n');
  out.append(text);
  // One write per batch keeps a batch's lines together even if two copies of the game append at once.
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t n = ::write(fd, out.data() + done, out.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      result.error = ErrnoText(errno);
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0 && result.error.empty()) result.error = ErrnoText(errno);
  result.written = done > prefix ? done - prefix : 0;
  return result;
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

JsonLinesFileSink::~JsonLinesFileSink() {
  // The class is final, so this is its own Write; named as such, as a destructor calls it anyway.
  if (!inMemory_ && !kept_.empty()) JsonLinesFileSink::Write({});
}

void JsonLinesFileSink::Write(const std::vector<AnalyticsEvent>& events) {
  for (const AnalyticsEvent& event : events) kept_ += EventLine(event);
  if (inMemory_ || kept_.empty()) return;
  const Append append = AppendAll(file_, kept_);
  if (append.error.empty()) {
    kept_.clear();
    failureReported_ = false;
    return;
  }
  // Lines that reached the file whole are done; a torn one is written again whole, after a fresh newline.
  const std::size_t whole = kept_.rfind('\n', append.written == 0 ? 0 : append.written - 1);
  if (append.written > 0 && whole != std::string::npos) kept_.erase(0, whole + 1);
  if (append.notRegular) {
    inMemory_ = true;
    fmt::print(stderr,
               "railshot: analytics file {} cannot be used ({}); keeping analytics in memory and leaving the "
               "file as it is\n",
               file_, append.error);
    return;
  }
  if (!failureReported_) {
    fmt::print(stderr,
               "railshot: could not write analytics to {} ({}); keeping them in memory until it works\n",
               file_ == "-" ? "standard output" : file_, append.error);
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
