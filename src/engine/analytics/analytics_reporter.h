// The analytics reporter: buffers named events with ordered parameters and hands them to a sink on request.
// Where events end up (a JSON-lines file now, a collector later) is the sink's business; opt-out is the
// app's.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/json.h"

namespace engine {

/// One reported event, stamped with wall-clock time.
struct AnalyticsEvent {
  double timestamp = 0.0;  ///< Seconds since the Unix epoch, UTC.
  std::string name;
  Json params = Json::object();  ///< Kept in the order the game inserted them.
};

/// Where reported events go; must not throw, and must not stop the game when it cannot deliver.
class AnalyticsSink {
 public:
  virtual ~AnalyticsSink() = default;
  /// Delivers a batch, oldest first; runs from AnalyticsReporter::SendNow and at exit.
  virtual void Write(const std::vector<AnalyticsEvent>& events) = 0;
};

/// Appends one line per event to a file: {"time": "2024-05-01T12:34:56.789Z", "event": ..., "params": {...}}.
/// "-" is standard output; without a file, or when the path names a folder, pipe or device, the lines are
/// kept in memory instead.
class JsonLinesFileSink final : public AnalyticsSink {
 public:
  /// Names the file ("" for none: lines stay in memory); it and its folder are created on the first write.
  explicit JsonLinesFileSink(std::string file) : file_(std::move(file)), inMemory_(file_.empty()) {}
  /// Tries the file once more with lines an earlier failure kept back.
  ~JsonLinesFileSink() override;
  JsonLinesFileSink(const JsonLinesFileSink&) = delete;
  JsonLinesFileSink& operator=(const JsonLinesFileSink&) = delete;

  /// Appends the batch, on a fresh line even after a torn last line. On failure prints one line on stderr
  /// (only the first time) and keeps the lines in memory, to go first in the next append that works; a
  /// path that names something other than a regular file is never written and keeps every line in memory.
  void Write(const std::vector<AnalyticsEvent>& events) override;

  /// The file lines are appended to ("" for none).
  const std::string& File() const { return file_; }
  /// Lines held in memory, each ending in a newline: every line without a file, else those not yet written.
  const std::string& Kept() const { return kept_; }
  /// True once lines go only to memory (no file, or one that is not a regular file).
  bool InMemory() const { return inMemory_; }

 private:
  std::string file_;
  std::string kept_;
  bool inMemory_ = false;
  bool failureReported_ = false;
};

/// The data folder's analytics file: UserDataDir() + "/analytics.jsonl".
std::string DefaultAnalyticsFile();

/// `seconds` since the epoch as ISO-8601 UTC with milliseconds, e.g. "2024-05-01T12:34:56.789Z".
std::string FormatUtcTime(double seconds);

/// Collects events from the game and sends them to its sink in batches.
class AnalyticsReporter {
 public:
  /// A reporter without a sink: events wait in the buffer until one is set.
  AnalyticsReporter() = default;
  /// Sends what is still buffered.
  ~AnalyticsReporter();
  AnalyticsReporter(const AnalyticsReporter&) = delete;
  AnalyticsReporter& operator=(const AnalyticsReporter&) = delete;

  /// Records event `name` with `params` (a JSON object; null counts as empty), stamped now; the observer
  /// sees it even when reporting is off, the buffer only when it is on.
  void Report(std::string name, Json params = Json::object());
  /// Hands every buffered event to the sink and empties the buffer; a sink's failure never reaches the game.
  void SendNow();

  /// Replaces the sink; events still buffered go to the new one. Null keeps events buffered.
  void SetSink(std::unique_ptr<AnalyticsSink> sink) { sink_ = std::move(sink); }
  /// Turns reporting on or off (the player's opt-out); turning it off also drops what is buffered.
  void SetEnabled(bool enabled);
  /// Called from Report for every event, before the opt-out applies (the simulation trace uses it).
  void SetObserver(std::function<void(const std::string& name, const Json& params)> observer) {
    observer_ = std::move(observer);
  }

  /// False once the player has opted out.
  bool Enabled() const { return enabled_; }
  /// Events reported but not yet sent.
  size_t Pending() const { return buffer_.size(); }
  /// The current sink, or null.
  AnalyticsSink* Sink() const { return sink_.get(); }

 private:
  std::vector<AnalyticsEvent> buffer_;
  std::unique_ptr<AnalyticsSink> sink_;
  std::function<void(const std::string&, const Json&)> observer_;
  bool enabled_ = true;
  bool sinkFailureReported_ = false;
};

/// The game's shared reporter, writing to DefaultAnalyticsFile() until the app sets another sink; what is
/// still buffered when the program exits is sent then.
AnalyticsReporter& AnalyticsService();

}  // namespace engine
