// The analytics reporter: buffers named events with ordered parameters and hands them to a sink on request.
// Where events end up (a JSON-lines file now, a collector later) is the sink's business; opt-out is the
// app's.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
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
  /// Waits until every batch written so far has been delivered or kept back (a sink that delivers in
  /// Write has nothing to wait for).
  virtual void Flush() {}
};

/// Appends one line per event to a file: {"time": "2024-05-01T12:34:56.789Z", "event": ..., "params": {...}}.
/// "-" is standard output; without a file, or when the path names a folder, pipe or device, the lines are
/// kept in memory instead. Lines are made on the calling thread in buffers kept from batch to batch and
/// appended by a writer thread of the sink's own, so that a frame that sends events neither allocates nor
/// waits for the disk.
class JsonLinesFileSink final : public AnalyticsSink {
 public:
  /// Names the file ("" for none: lines stay in memory); it and its folder are created on the first write.
  explicit JsonLinesFileSink(std::string file);
  /// Waits for the lines on their way, then tries the file once more with lines an earlier failure kept
  /// back.
  ~JsonLinesFileSink() override;
  JsonLinesFileSink(const JsonLinesFileSink&) = delete;
  JsonLinesFileSink& operator=(const JsonLinesFileSink&) = delete;

  /// Hands the batch's lines to the writer, which appends them on a fresh line even after a torn last line.
  /// On failure it prints one line on stderr (only the first time) and keeps the lines in memory, to go
  /// first in the next append that works; a path that names something other than a regular file is never
  /// written and keeps every line in memory.
  void Write(const std::vector<AnalyticsEvent>& events) override;
  /// Waits until the writer has appended (or kept back) every line handed to it.
  void Flush() override;

  /// The file lines are appended to ("" for none).
  const std::string& File() const { return file_; }
  /// Lines held in memory, each ending in a newline: every line without a file, else those not yet
  /// written. Waits for the writer first.
  const std::string& Kept() const;
  /// True once lines go only to memory (no file, or one that is not a regular file). Waits for the writer
  /// first.
  bool InMemory() const;

 private:
  struct Shared;  // what the sink and its writer share: the lines on their way, the kept ones, the flags
  struct Lines;   // the line buffer and the JSON serializer that writes into it

  void AdoptAfterFork();
  void StartWriter();  // with the share's lock held (or before anyone else can have it)
  void WaitForWriter() const;

  std::string file_;
  std::shared_ptr<Shared> shared_;
  std::unique_ptr<Lines> lines_;
};

/// The data folder's analytics file: UserDataDir() + "/analytics.jsonl".
std::string DefaultAnalyticsFile();

/// `seconds` since the epoch as ISO-8601 UTC with milliseconds, e.g. "2024-05-01T12:34:56.789Z".
std::string FormatUtcTime(double seconds);
/// The same into `out` (at least kUtcTimeSize bytes, the text and its terminating zero); returns its length.
constexpr std::size_t kUtcTimeSize = 40;
std::size_t FormatUtcTime(double seconds, char* out);

/// Collects events from the game and sends them to its sink in batches.
class AnalyticsReporter {
 public:
  /// A reporter without a sink: events wait in the buffer until one is set.
  AnalyticsReporter();
  /// Sends what is still buffered.
  ~AnalyticsReporter();
  AnalyticsReporter(const AnalyticsReporter&) = delete;
  AnalyticsReporter& operator=(const AnalyticsReporter&) = delete;

  /// Records event `name` with `params` (a JSON object; null counts as empty), stamped now; the observer
  /// sees it even when reporting is off, the buffer only when it is on.
  void Report(std::string name, Json params = Json::object());
  /// The same with the parameters filled in by `fill` into an empty object; the event's room is taken from
  /// events already sent, so an event of numbers under short keys allocates nothing once one was sent.
  template <class F>
  void ReportWith(std::string_view name, F&& fill) {
    AnalyticsEvent event = TakeSpare();
    event.name.assign(name);
    fill(event.params);
    Record(std::move(event));
  }
  /// Sets `slot` (a parameter inside ReportWith's fill) to the text `value`, in the room of a text value of
  /// an event sent before, so that a text parameter allocates nothing either.
  void SetText(Json& slot, std::string_view value);
  /// Hands every buffered event to the sink and empties the buffer; a sink's failure never reaches the game.
  void SendNow();
  /// Waits until the sink has delivered what it was handed (a file sink writes beside the game).
  void Flush();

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
  AnalyticsEvent TakeSpare();
  void Record(AnalyticsEvent event);

  std::vector<AnalyticsEvent> buffer_;
  std::vector<AnalyticsEvent> batch_;  // the batch being written, kept for its room
  std::vector<AnalyticsEvent> spare_;  // sent events whose strings and objects are used again
  std::vector<Json> spareTexts_;       // text values of sent events, for SetText
  std::unique_ptr<AnalyticsSink> sink_;
  std::function<void(const std::string&, const Json&)> observer_;
  bool enabled_ = true;
  bool sinkFailureReported_ = false;
};

/// The game's shared reporter, writing to DefaultAnalyticsFile() until the app sets another sink; what is
/// still buffered when the program exits is sent then.
AnalyticsReporter& AnalyticsService();

}  // namespace engine
