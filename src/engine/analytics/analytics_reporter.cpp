// Buffering, stamping and sending of analytics events, and the JSON-lines file sink.
// The app decides the sink and the opt-out; game code only reports.
#include "engine/analytics/analytics_reporter.h"

#include <fmt/core.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <exception>
#include <filesystem>
#include <mutex>
#include <thread>

#include "engine/core/assert.h"
#include "engine/core/file_io.h"
#include "engine/store/data_dir.h"

namespace engine {
namespace {

double WallClockSeconds() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return std::chrono::duration<double>(now).count();
}

// Names and keys are plain words almost always; those need no escapes and are copied as they are.
bool Plain(std::string_view text) {
  for (const char c : text) {
    if (c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20 ||
        static_cast<unsigned char>(c) >= 0x7f) {
      return false;
    }
  }
  return true;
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

std::size_t FormatUtcTime(double seconds, char* out) {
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
  if (::gmtime_r(&t, &utc) == nullptr) {
    static constexpr char kEpoch[] = "1970-01-01T00:00:00.000Z";
    std::copy(kEpoch, kEpoch + sizeof(kEpoch), out);
    return sizeof(kEpoch) - 1;
  }
  // Written by hand rather than through the formatting library, whose buffer-writing form is not there for
  // every compiler this builds with; the same text as "{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z".
  char* p = out;
  auto padded = [&p](long long v, int width) {
    if (v < 0) {
      *p++ = '-';
      v = -v;
      --width;
    }
    char digits[24];
    char* const end = std::to_chars(digits, digits + sizeof(digits), v).ptr;
    for (long long k = end - digits; k < width; ++k) *p++ = '0';
    p = std::copy(digits, end, p);
  };
  padded(utc.tm_year + 1900LL, 4);
  *p++ = '-';
  padded(utc.tm_mon + 1, 2);
  *p++ = '-';
  padded(utc.tm_mday, 2);
  *p++ = 'T';
  padded(utc.tm_hour, 2);
  *p++ = ':';
  padded(utc.tm_min, 2);
  *p++ = ':';
  padded(utc.tm_sec, 2);
  *p++ = '.';
  padded(fraction, 3);
  *p++ = 'Z';
  *p = 0;
  const std::size_t n = static_cast<std::size_t>(p - out);
  return n;
}

std::string FormatUtcTime(double seconds) {
  char text[kUtcTimeSize];
  const std::size_t n = FormatUtcTime(seconds, text);
  return std::string(text, n);
}

std::string DefaultAnalyticsFile() { return UserDataDir() + "/analytics.jsonl"; }

// What the sink and its writer thread share. The writer holds it too, so it outlives a sink whose writer is
// still finishing.
struct JsonLinesFileSink::Shared {
  explicit Shared(std::string f) : file(std::move(f)) {
    pending.reserve(kRoom);
    kept.reserve(file.empty() ? kRoom : 0);
  }

  static constexpr std::size_t kRoom = std::size_t{64} * 1024;

  std::mutex mutex;
  std::condition_variable work;  // the writer waits here for lines
  std::condition_variable idle;  // Flush waits here for the writer
  const std::string file;
  std::string pending;  // lines handed over, not yet taken by the writer
  std::string kept;     // lines held in memory: all of them without a file, else those a failure kept back
  std::string writing;  // the writer's own: the lines it is appending
  bool inMemory = false;
  bool failureReported = false;
  bool busy = false;  // the writer has taken lines and not finished with them
  bool stop = false;
  bool writerRunning = false;
  pid_t writerProcess = 0;  // a child made by fork has no writer thread, whatever the parent had

  // Appends `text` to the file; what does not get there is kept, before any lines handed over meanwhile.
  // The caller holds no lock.
  void Deliver(std::string& text) {
    const Append append = AppendAll(file, text);
    std::lock_guard<std::mutex> lock(mutex);
    if (append.error.empty()) {
      failureReported = false;
      return;
    }
    // Lines that reached the file whole are done; a torn one is written again whole, after a fresh newline.
    const std::size_t whole = text.rfind('\n', append.written == 0 ? 0 : append.written - 1);
    if (append.written > 0 && whole != std::string::npos) text.erase(0, whole + 1);
    // Kept lines go before any that were handed over meanwhile.
    kept.insert(0, text);
    if (append.notRegular) {
      inMemory = true;
      kept += pending;
      pending.clear();
      fmt::print(stderr,
                 "railshot: analytics file {} cannot be used ({}); keeping analytics in memory and leaving "
                 "the file as it is\n",
                 file, append.error);
      return;
    }
    if (!failureReported) {
      fmt::print(stderr,
                 "railshot: could not write analytics to {} ({}); keeping them in memory until it works\n",
                 file == "-" ? "standard output" : file, append.error);
      failureReported = true;
    }
  }

  static void Run(std::shared_ptr<Shared> shared) {
    Shared& s = *shared;
    std::string& text = s.writing;
    text.reserve(kRoom);
    std::unique_lock<std::mutex> lock(s.mutex);
    for (;;) {
      s.work.wait(lock, [&] { return !s.pending.empty() || s.stop; });
      if (s.pending.empty()) break;
      // Kept lines first: a file that failed before gets them before the new ones.
      text.clear();
      text.swap(s.kept);
      text += s.pending;
      s.pending.clear();
      s.busy = true;
      lock.unlock();
      if (!text.empty()) s.Deliver(text);
      lock.lock();
      s.busy = false;
      s.idle.notify_all();
    }
    s.writerRunning = false;
    s.idle.notify_all();
  }
};

// The serializer of the parser library writes each value exactly as Json::dump() would, into the one line
// buffer; bytes that are not UTF-8 are replaced rather than allowed to throw.
struct JsonLinesFileSink::Lines {
  Lines()
      : serializer(std::make_shared<nlohmann::detail::output_string_adapter<char>>(text), ' ',
                   Json::error_handler_t::replace) {
    text.reserve(Shared::kRoom);
  }

  void Add(const AnalyticsEvent& event) {
    char time[kUtcTimeSize];
    const std::size_t n = FormatUtcTime(event.timestamp, time);
    text += "{\"time\":\"";
    text.append(time, n);
    text += "\",\"event\":";
    if (Plain(event.name)) {
      text += '"';
      text += event.name;
      text += '"';
    } else {
      serializer.dump(Json(event.name), false, false, 0);
    }
    text += ",\"params\":";
    serializer.dump(event.params, false, false, 0);
    text += "}\n";
  }

  std::string text;
  nlohmann::detail::serializer<Json> serializer;
};

JsonLinesFileSink::JsonLinesFileSink(std::string file)
    : file_(std::move(file)), shared_(std::make_shared<Shared>(file_)), lines_(std::make_unique<Lines>()) {
  shared_->inMemory = file_.empty();
  // Started with the sink, so that the first send in play does not make a thread.
  if (!shared_->inMemory) {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    StartWriter();
  }
}

void JsonLinesFileSink::StartWriter() {
  shared_->writerRunning = true;
  shared_->writerProcess = ::getpid();
  // Detached: it ends once the sink is gone and every line is out; the share keeps what it needs alive.
  std::thread(&Shared::Run, shared_).detach();
}

JsonLinesFileSink::~JsonLinesFileSink() {
  AdoptAfterFork();
  Flush();
  std::string text;
  {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->stop = true;
    shared_->work.notify_all();
    if (shared_->inMemory) return;
    // Lines an earlier failure kept back get one more try, here on the way out.
    text.swap(shared_->kept);
    text += shared_->pending;
    shared_->pending.clear();
  }
  if (!text.empty()) shared_->Deliver(text);
}

void JsonLinesFileSink::AdoptAfterFork() {
  const Shared& s = *shared_;
  if (s.writerProcess == 0 || s.writerProcess == ::getpid()) return;
  // Made by fork: the parent's writer is not here, and the lock and waits it may have held are not ours
  // to trust. The lines carry over to a fresh share, and the old one is left as it is.
  auto fresh = std::make_shared<Shared>(file_);
  fresh->pending = s.pending;
  fresh->kept = s.kept;
  fresh->inMemory = s.inMemory;
  fresh->failureReported = s.failureReported;
  fresh->writerRunning = false;
  // Kept where a static finds it: freeing it could wait on the parent's writer, which is not here.
  static auto* const abandoned = new std::vector<std::shared_ptr<Shared>>();
  abandoned->push_back(std::move(shared_));
  shared_ = std::move(fresh);
}

void JsonLinesFileSink::Write(const std::vector<AnalyticsEvent>& events) {
  if (events.empty()) return;
  lines_->text.clear();
  for (const AnalyticsEvent& event : events) lines_->Add(event);
  AdoptAfterFork();
  std::lock_guard<std::mutex> lock(shared_->mutex);
  if (shared_->inMemory) {
    shared_->kept += lines_->text;
    return;
  }
  shared_->pending += lines_->text;
  if (!shared_->writerRunning) StartWriter();
  shared_->work.notify_one();
}

void JsonLinesFileSink::Flush() { WaitForWriter(); }

void JsonLinesFileSink::WaitForWriter() const {
  if (shared_->writerProcess != ::getpid()) return;  // no writer started (in this process)
  std::unique_lock<std::mutex> lock(shared_->mutex);
  shared_->idle.wait(lock, [&] { return shared_->pending.empty() && !shared_->busy; });
}

const std::string& JsonLinesFileSink::Kept() const {
  WaitForWriter();
  return shared_->kept;
}

bool JsonLinesFileSink::InMemory() const {
  WaitForWriter();
  std::lock_guard<std::mutex> lock(shared_->mutex);
  return shared_->inMemory;
}

namespace {
// Events waiting to be sent, and sent ones kept for their room: a level's start and end and a few more.
constexpr std::size_t kEventRoom = 64;
}  // namespace

AnalyticsReporter::AnalyticsReporter() {
  buffer_.reserve(kEventRoom);
  batch_.reserve(kEventRoom);
  spare_.reserve(kEventRoom);
  // A few events' room made now, so that even the first event of the run (a level's start) allocates
  // nothing: names and objects with room for a handful of keys.
  constexpr std::size_t kReady = 4;
  for (std::size_t i = 0; i < kReady; ++i) {
    AnalyticsEvent& e = spare_.emplace_back();
    e.name.reserve(32);
    e.params.get_ref<Json::object_t&>().reserve(8);
  }
  // And a few texts, for the first text parameters of the run.
  spareTexts_.reserve(16);
  for (std::size_t i = 0; i < kReady; ++i) spareTexts_.emplace_back(std::string(32, ' '));
}

AnalyticsReporter::~AnalyticsReporter() { SendNow(); }

void AnalyticsReporter::SetText(Json& slot, std::string_view value) {
  if (!slot.is_string() && !spareTexts_.empty()) {
    slot.swap(spareTexts_.back());
    spareTexts_.pop_back();
  }
  if (slot.is_string()) {
    slot.get_ref<std::string&>().assign(value);
  } else {
    slot = std::string(value);
  }
}

AnalyticsEvent AnalyticsReporter::TakeSpare() {
  if (spare_.empty()) return AnalyticsEvent{};
  AnalyticsEvent event = std::move(spare_.back());
  spare_.pop_back();
  // Clearing keeps the object and its room for keys; its text values are kept for SetText first.
  if (event.params.is_object()) {
    for (auto& [key, value] : event.params.items()) {
      (void)key;
      if (!value.is_string() || spareTexts_.size() == spareTexts_.capacity()) continue;
      spareTexts_.emplace_back().swap(value);
    }
    event.params.clear();
  } else {
    event.params = Json::object();
  }
  return event;
}

void AnalyticsReporter::Report(std::string name, Json params) {
  if (params.is_null()) params = Json::object();
  RS_ASSERT(params.is_object(), "analytics parameters must be a JSON object");
  Record(AnalyticsEvent{0.0, std::move(name), std::move(params)});
}

void AnalyticsReporter::Record(AnalyticsEvent event) {
  RS_ASSERT(event.params.is_object(), "analytics parameters must be a JSON object");
  if (observer_) observer_(event.name, event.params);
  if (!enabled_) {
    if (spare_.size() < kEventRoom) spare_.push_back(std::move(event));
    return;
  }
  event.timestamp = WallClockSeconds();
  buffer_.push_back(std::move(event));
}

void AnalyticsReporter::Flush() {
  if (sink_) sink_->Flush();
}

void AnalyticsReporter::SendNow() {
  if (buffer_.empty() || !sink_) return;
  // Taken out before writing: a sink that throws loses this batch instead of failing on it at every send.
  // The batch's events are kept afterwards for their room.
  batch_.swap(buffer_);
  struct KeepRoom {
    AnalyticsReporter& r;
    ~KeepRoom() {
      for (AnalyticsEvent& e : r.batch_) {
        if (r.spare_.size() < kEventRoom) r.spare_.push_back(std::move(e));
      }
      r.batch_.clear();
    }
  } keepRoom{*this};
  try {
    sink_->Write(batch_);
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
