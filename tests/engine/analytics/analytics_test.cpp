// The analytics reporter and its JSON-lines sink: ordering, batching, opt-out, the observer, failing sinks,
// paths that are no regular file, torn last lines. Files live in temp folders, never the data folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/allocation_counter.h"
#include "engine/analytics/analytics_reporter.h"
#include "engine/store/data_dir.h"
#include "support/command_line.h"
#include "support/odd_files.h"
#include "support/sanitized.h"
#include "support/temp_folder.h"
#include "support/test_world.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

using test::TempFolder;

using test::ReadLines;

// Runs the analytics reporter against a recording sink, a throwing sink and the real JSON-lines
// file sink, and checks what reaches each of them and in what order. Report puts an event into the
// reporter's buffer, SendNow hands the buffer over as one batch, and the file sink turns the
// batch's events into lines that a writer appends at its own pace. A file is therefore read back
// only after Flush, or after the scope that owns the sink has closed. The last test works on the
// process-wide reporter, so it also decides which sink that one is left with.
std::vector<std::string> Keys(const Json& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  return keys;
}

/// Keeps every batch it is given; the batches outlive the sink so a reporter may own it.
class RecordingSink : public AnalyticsSink {
 public:
  // Shares ownership of the list with the test, which can therefore still read it after the
  // reporter has destroyed this sink.
  explicit RecordingSink(std::shared_ptr<std::vector<std::vector<AnalyticsEvent>>> batches)
      : batches_(std::move(batches)) {}
  // Copies the batch, so the record stays as it was whatever the reporter does with its buffer
  // afterwards. One entry is added per call, so the size of the list counts handovers, not events.
  void Write(const std::vector<AnalyticsEvent>& events) override { batches_->push_back(events); }

 private:
  std::shared_ptr<std::vector<std::vector<AnalyticsEvent>>> batches_;
};

// Fails on every batch with an exception instead of an I/O error. Its message is the text the test
// later looks for on standard error.
class ThrowingSink : public AnalyticsSink {
 public:
  void Write(const std::vector<AnalyticsEvent>&) override { throw std::runtime_error("collector down"); }
};

using Batches = std::vector<std::vector<AnalyticsEvent>>;

// Reduces a batch to its names, so that one comparison checks number and order while timestamps,
// which differ from run to run, stay out of it.
std::vector<std::string> EventNames(const std::vector<AnalyticsEvent>& events) {
  std::vector<std::string> names;
  for (const AnalyticsEvent& e : events) names.push_back(e.name);
  return names;
}

TEST(Analytics, FileLinesKeepParameterInsertionOrder) {
  TempFolder tmp;
  const std::string file = tmp / "analytics.jsonl";
  AnalyticsReporter reporter;
  reporter.SetSink(std::make_unique<JsonLinesFileSink>(file));
  reporter.Report("level_end", Json{{"level_number", 3}, {"result", "win"}});
  // Not alphabetical, so a sorted map anywhere on the way would show.
  Json shot = Json::object();
  shot["zone"] = "head";
  shot["accuracy"] = 0.5;
  shot["combo"] = 2;
  reporter.Report("shot", shot);
  reporter.SendNow();
  reporter.Flush();  // the lines are appended beside the game

  const std::vector<std::string> lines = ReadLines(file);
  ASSERT_EQ(lines.size(), 2u);
  // Searched in the raw text, so this check holds whether or not the parser keeps the order of
  // keys.
  EXPECT_LT(lines[0].find("\"level_number\""), lines[0].find("\"result\""));

  const Json first = Json::parse(lines[0]);
  // The outer keys are out of alphabetical order too: sorted, they would read event, params, time.
  EXPECT_EQ(Keys(first), (std::vector<std::string>{"time", "event", "params"}));
  EXPECT_EQ(first["event"], "level_end");
  EXPECT_EQ(Keys(first["params"]), (std::vector<std::string>{"level_number", "result"}));
  EXPECT_EQ(first["params"]["level_number"], 3);
  EXPECT_EQ(first["params"]["result"], "win");
  // The stamp is the moment of the Report call, so only its shape can be checked here.
  EXPECT_TRUE(std::regex_match(first["time"].get<std::string>(),
                               std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)")))
      << first["time"];

  const Json second = Json::parse(lines[1]);
  EXPECT_EQ(second["event"], "shot");
  EXPECT_EQ(Keys(second["params"]), (std::vector<std::string>{"zone", "accuracy", "combo"}));
}

TEST(Analytics, UtcTimeFormatting) {
  struct Case {
    double seconds;
    const char* text;
  };
  // The half second falls on the leap day of a century year. The double nearest to 1700000000.123
  // lies just below it, so cutting off instead of rounding would print .122. In the fourth row
  // .9996 s rounds to 1000 ms, which has to carry through seconds, minutes, hours, day and month.
  // For -0.25 the whole second must be rounded down to -1, leaving 750 ms; rounding toward zero
  // would leave a negative fraction.
  for (const Case& c : {
           Case{0.0, "1970-01-01T00:00:00.000Z"},
           Case{951782400.5, "2000-02-29T00:00:00.500Z"},
           Case{1700000000.123, "2023-11-14T22:13:20.123Z"},
           Case{1704067199.9996, "2024-01-01T00:00:00.000Z"},  // rounding carries into the next year
           Case{-0.25, "1969-12-31T23:59:59.750Z"},
       }) {
    EXPECT_EQ(FormatUtcTime(c.seconds), c.text) << c.seconds;
  }
}

TEST(Analytics, EventsAreStampedWithTheWallClock) {
  auto batches = std::make_shared<Batches>();
  AnalyticsReporter reporter;
  reporter.SetSink(std::make_unique<RecordingSink>(batches));
  const auto now = [] {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  };
  // The two readings bracket the Report call, so no tolerance is needed. It takes a wall clock
  // that is not set back in between.
  const double before = now();
  reporter.Report("start");
  const double after = now();
  reporter.SendNow();
  ASSERT_EQ(batches->size(), 1u);
  EXPECT_GE((*batches)[0][0].timestamp, before);
  EXPECT_LE((*batches)[0][0].timestamp, after);
}

TEST(Analytics, SendNowHandsOverBufferedEventsInOrderOnce) {
  auto batches = std::make_shared<Batches>();
  AnalyticsReporter reporter;
  reporter.SetSink(std::make_unique<RecordingSink>(batches));
  reporter.Report("a", Json{{"n", 1}});
  reporter.Report("b");
  EXPECT_EQ(reporter.Pending(), 2u);
  // Reporting alone does not reach the sink; only the send below does.
  EXPECT_TRUE(batches->empty());

  reporter.SendNow();
  ASSERT_EQ(batches->size(), 1u);
  EXPECT_EQ(EventNames((*batches)[0]), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ((*batches)[0][0].params, Json({{"n", 1}}));
  // An event reported without parameters carries an empty object, not null, so readers of the sink
  // can treat params as an object in both cases.
  EXPECT_EQ((*batches)[0][1].params, Json::object());
  EXPECT_EQ(reporter.Pending(), 0u);

  reporter.SendNow();  // nothing new: no empty batch either
  EXPECT_EQ(batches->size(), 1u);
  reporter.Report("c");
  reporter.SendNow();
  ASSERT_EQ(batches->size(), 2u);
  EXPECT_EQ(EventNames((*batches)[1]), std::vector<std::string>{"c"});
}

TEST(Analytics, FileSinkAppendsAcrossSendsAndAcrossRuns) {
  TempFolder tmp;
  // Nothing here creates the nested folder, so the sink has to make it before it can append.
  const std::string file = tmp / "nested/analytics.jsonl";
  {
    // Closing this scope destroys the reporter and its sink, which gets the first run's lines into
    // the file before the second run opens it.
    AnalyticsReporter reporter;
    reporter.SetSink(std::make_unique<JsonLinesFileSink>(file));
    reporter.Report("one");
    reporter.SendNow();
    reporter.Report("two");
    reporter.SendNow();
  }
  {
    AnalyticsReporter reporter;  // a later run on the same file
    reporter.SetSink(std::make_unique<JsonLinesFileSink>(file));
    reporter.Report("three");
    reporter.SendNow();
  }
  const std::vector<std::string> lines = ReadLines(file);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(Json::parse(lines[0])["event"], "one");
  EXPECT_EQ(Json::parse(lines[2])["event"], "three");
}

TEST(Analytics, EventsStillBufferedAreSentWhenTheReporterGoes) {
  auto batches = std::make_shared<Batches>();
  {
    AnalyticsReporter reporter;
    reporter.SetSink(std::make_unique<RecordingSink>(batches));
    // No SendNow follows: the batch checked below can only come from the reporter's destruction.
    reporter.Report("quit", Json{{"level_number", 2}});
  }
  ASSERT_EQ(batches->size(), 1u);
  EXPECT_EQ(EventNames((*batches)[0]), std::vector<std::string>{"quit"});
}

TEST(Analytics, WithoutASinkEventsWaitForOne) {
  AnalyticsReporter reporter;
  reporter.Report("early");
  reporter.SendNow();
  // A send without a sink leaves the event in the buffer instead of dropping it, so what is
  // reported before SetSink still arrives.
  EXPECT_EQ(reporter.Pending(), 1u);
  auto batches = std::make_shared<Batches>();
  reporter.SetSink(std::make_unique<RecordingSink>(batches));
  reporter.SendNow();
  ASSERT_EQ(batches->size(), 1u);
  EXPECT_EQ(EventNames((*batches)[0]), std::vector<std::string>{"early"});
}

TEST(Analytics, OptOutDropsBufferedAndNewEvents) {
  auto batches = std::make_shared<Batches>();
  AnalyticsReporter reporter;
  reporter.SetSink(std::make_unique<RecordingSink>(batches));
  EXPECT_TRUE(reporter.Enabled());
  reporter.Report("before_opt_out");
  reporter.SetEnabled(false);
  // Switching off empties the buffer at once. If the events were merely held back, the send after
  // opting in again would deliver them.
  EXPECT_EQ(reporter.Pending(), 0u);
  reporter.Report("while_off");
  EXPECT_EQ(reporter.Pending(), 0u);
  reporter.SendNow();
  EXPECT_TRUE(batches->empty());

  reporter.SetEnabled(true);
  reporter.Report("after_opt_in");
  reporter.SendNow();
  ASSERT_EQ(batches->size(), 1u);
  EXPECT_EQ(EventNames((*batches)[0]), std::vector<std::string>{"after_opt_in"});
}

TEST(Analytics, ObserverSeesEveryReportedEventEvenWhenOff) {
  AnalyticsReporter reporter;
  std::vector<std::string> seen;
  // The observer is called inside Report, as no sink is set and nothing is ever sent in this test.
  reporter.SetObserver(
      [&](const std::string& name, const Json& params) { seen.push_back(name + " " + params.dump()); });
  reporter.Report("level_start", Json{{"level_number", 1}, {"attempt", 2}});
  reporter.Report("bare");
  reporter.SetEnabled(false);
  reporter.Report("hidden", Json{{"x", true}});
  EXPECT_EQ(seen, (std::vector<std::string>{R"(level_start {"level_number":1,"attempt":2})", "bare {}",
                                            R"(hidden {"x":true})"}));
}

TEST(Analytics, FailingSinksNeverReachTheGameAndReportOnce) {
  TempFolder tmp;
  { std::ofstream(tmp / "blocker") << "a regular file"; }
  const std::string unreachable = tmp / "blocker/analytics.jsonl";
  testing::internal::CaptureStderr();
  {
    AnalyticsReporter reporter;
    reporter.SetSink(std::make_unique<JsonLinesFileSink>(unreachable));
    EXPECT_NO_THROW({
      reporter.Report("a");
      reporter.SendNow();
      reporter.Report("b");
      reporter.SendNow();
      reporter.Report("c");  // left for the destructor
    });
    // Only "c" is pending: "a" and "b" left the reporter when they were handed over, although the
    // file could not be written.
    EXPECT_EQ(reporter.Pending(), 1u);
  }
  // Taken after the reporter is gone, so it includes anything the writer said late and the failure
  // of the last batch, sent on destruction. Three failed sends still make one line.
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find(unreachable), std::string::npos) << err;

  testing::internal::CaptureStderr();
  AnalyticsReporter reporter;
  reporter.SetSink(std::make_unique<ThrowingSink>());
  EXPECT_NO_THROW({
    reporter.Report("a");
    reporter.SendNow();
    reporter.Report("b");
    reporter.SendNow();
  });
  err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find("collector down"), std::string::npos) << err;
  // A batch whose sink threw is not put back, so a sink that keeps failing cannot make the buffer
  // grow.
  EXPECT_EQ(reporter.Pending(), 0u);
}

TEST(Analytics, OddTextStaysOnOneValidLine) {
  TempFolder tmp;
  const std::string file = tmp / "analytics.jsonl";
  JsonLinesFileSink sink(file);
  AnalyticsEvent event;
  event.name = "name with \"quotes\"\nand a newline";
  // A lone 0xE9 byte is not valid UTF-8, and the JSON library's strict dump throws on such text,
  // so the sink has to serialise it in a tolerant way. The value read back is not checked, as the
  // byte cannot survive unchanged in valid JSON.
  event.params = Json{{"bad_utf8", std::string("caf\xe9")}, {"tab", "a\tb"}};
  EXPECT_NO_THROW(sink.Write({event}));
  sink.Flush();
  const std::vector<std::string> lines = ReadLines(file);
  ASSERT_EQ(lines.size(), 1u);
  const Json line = Json::parse(lines[0]);
  // The newline comes back from the parsed name, which shows that it was escaped and not dropped
  // to keep the event on one line.
  EXPECT_EQ(line["event"], event.name);
  EXPECT_EQ(line["params"]["tab"], "a\tb");
}

AnalyticsEvent Event(const std::string& name) {
  AnalyticsEvent event;
  event.timestamp = 1700000000.0;
  event.name = name;
  event.params = Json{{"level_number", 1}};
  return event;
}

// Parsing throws on a torn or blank line, so this checks that the lines are whole as well as
// giving their names. An empty text gives an empty list.
std::vector<std::string> EventsIn(const std::string& lines) {
  std::vector<std::string> names;
  std::istringstream in(lines);
  for (std::string line; std::getline(in, line);) names.push_back(Json::parse(line)["event"]);
  return names;
}

TEST(Analytics, APathThatIsNoRegularFileKeepsEventsInMemoryAndIsLeftAlone) {
  const std::pair<const char*, test::Special> cases[] = {
      {"folder", test::Special::kFolder},
      {"named pipe nobody reads", test::Special::kPipe},
      {"named pipe with a reader", test::Special::kPipe},
      {"null device", test::Special::kNullDevice},
      {"link to a folder", test::Special::kLinkToFolder},
  };
  for (const auto& [label, special] : cases) {
    SCOPED_TRACE(label);
    TempFolder tmp;
    const std::string path = tmp / "analytics.jsonl";
    std::string why;
    // Where the system cannot make this kind of path, the case is reported as not checked and the
    // others still run.
    if (!test::MakeSpecial(special, path, why)) {
      std::printf("  analytics at a %s: not checked here (%s)\n", label, why.c_str());
      continue;
    }
    const bool reader = std::string(label) == "named pipe with a reader";
    // Opening a pipe for reading normally waits for a writer; O_NONBLOCK returns at once. With a
    // reader present a writer's open would succeed, so the sink must turn the pipe down for what
    // it is, not because opening failed.
    const int readEnd = reader ? ::open(path.c_str(), O_RDONLY | O_NONBLOCK) : -1;
    const std::string before = test::Fingerprint(path);

    testing::internal::CaptureStderr();
    JsonLinesFileSink sink(path);
    sink.Write({Event("one")});
    sink.Write({Event("two"), Event("three")});
    sink.Flush();  // the writer is the one to find out and say so
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    // A reverse search limited to position 0 can only match at the start, so this asks whether the
    // message begins with the prefix.
    EXPECT_EQ(err.rfind("railshot: ", 0), 0u) << err;
    EXPECT_NE(err.find(path), std::string::npos) << err;
    EXPECT_TRUE(sink.InMemory());
    // All three events are there in order, across two separate writes, so the first one was not
    // lost in finding out that the path is unusable.
    EXPECT_EQ(EventsIn(sink.Kept()), (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_EQ(test::Fingerprint(path), before);
    if (reader) {
      char byte = 0;
      // A read gives 0 when no writer has the pipe open and -1 when one has but it is empty; only
      // a positive count means that bytes got in.
      EXPECT_LE(::read(readEnd, &byte, 1), 0) << "the pipe was written to";
      ::close(readEnd);
    }
  }
}

TEST(Analytics, EveryAppendStartsOnAFreshLine) {
  const std::string torn = test::ReadBytes(test::Fixture("engine/analytics/torn_last_line.jsonl"));
  // Guards the fixture: with a newline at its end, the torn case would no longer test anything.
  ASSERT_NE(torn.back(), '\n');
  struct Case {
    const char* label;
    std::string before;
    std::string between;  // what goes between the old bytes and the first new line
  };
  // The second case cuts the fixture just after its first newline, leaving one complete line.
  // "(none)" is a marker, not content: no file is created for it.
  const Case cases[] = {
      {"a run killed in the middle of a line", torn, "\n"},
      {"whole lines", torn.substr(0, torn.find('\n') + 1), ""},
      {"an empty file", "", ""},
      {"no file yet", "(none)", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempFolder tmp;
    const std::string file = tmp / "analytics.jsonl";
    const bool existed = c.before != "(none)";
    if (existed) test::WriteBytes(file, c.before);
    {
      AnalyticsReporter reporter;
      reporter.SetSink(std::make_unique<JsonLinesFileSink>(file));
      reporter.Report("level_start", Json{{"level_number", 2}});
      reporter.SendNow();
      reporter.Report("level_finish", Json{{"level_number", 2}, {"result", "win"}});
      reporter.SendNow();
    }
    const std::string text = test::ReadBytes(file);
    const std::string old = existed ? c.before : "";
    // The torn piece is neither repaired nor cut away; the old bytes stay as they were.
    ASSERT_EQ(text.substr(0, old.size()), old);
    const std::string added = text.substr(old.size());
    // With an empty separator this holds for any text; a stray blank line is then caught below,
    // where parsing it would throw. The same goes for a second separator before the later batch.
    ASSERT_EQ(added.substr(0, c.between.size()), c.between);
    // Whatever came before, the new lines are whole and every one of them parses.
    EXPECT_EQ(EventsIn(added.substr(c.between.size())),
              (std::vector<std::string>{"level_start", "level_finish"}));
  }
}

TEST(Analytics, EventsThatCouldNotBeWrittenAreKeptAndGoFirstOnceTheFileCanBeWritten) {
  TempFolder tmp;
  const std::string blocker = tmp / "data";
  test::WriteBytes(blocker, "a file where the folder should be");
  const std::string file = blocker + "/analytics.jsonl";
  JsonLinesFileSink sink(file);
  testing::internal::CaptureStderr();
  sink.Write({Event("one")});
  sink.Write({Event("two")});
  sink.Flush();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find(file), std::string::npos) << err;
  EXPECT_FALSE(sink.InMemory());  // a problem that may pass: the file is tried again
  EXPECT_EQ(EventsIn(sink.Kept()), (std::vector<std::string>{"one", "two"}));

  // With the blocking file gone, the sink can create the folder of that name on its next attempt.
  std::filesystem::remove(blocker);
  testing::internal::CaptureStderr();
  // The new write brings the retry, and the two kept events have to go into the file ahead of this
  // one.
  sink.Write({Event("three")});
  sink.Flush();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  // Kept lines are let go once written; otherwise the next append would repeat them.
  EXPECT_EQ(sink.Kept(), "");
  EXPECT_EQ(EventsIn(test::ReadBytes(file)), (std::vector<std::string>{"one", "two", "three"}));
}

TEST(Analytics, WithoutAFileLinesStayInMemoryAndADashIsStandardOutput) {
  JsonLinesFileSink memory("");
  memory.Write({Event("one")});
  memory.Write({Event("two")});
  EXPECT_TRUE(memory.InMemory());
  EXPECT_EQ(EventsIn(memory.Kept()), (std::vector<std::string>{"one", "two"}));

  JsonLinesFileSink out("-");
  testing::internal::CaptureStdout();
  out.Write({Event("shown")});
  // Waits for the writer while the capture is still on, or the line could be printed after it has
  // ended.
  out.Flush();
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(EventsIn(printed), std::vector<std::string>{"shown"});
  EXPECT_EQ(out.Kept(), "");
  // The dash must not be taken for a file name in the working directory.
  EXPECT_FALSE(std::filesystem::exists("-"));
}

// The address sanitizer counts allocations of its own.
constexpr bool kSanitized = test::kAddressSanitized;

TEST(Analytics, SendingInPlayAllocatesNothingAndEveryLineIsInTheFileWhenTheSinkGoes) {
  // The level's start and end events, reported and sent the way the game does, over and over: once the
  // first have been sent their room is used again, the lines are made in kept buffers and the writer
  // appends them beside the game. Whatever is on its way when the sink goes is written before it is gone.
  TempFolder tmp;
  const std::string file = tmp / "analytics.jsonl";
  constexpr int kRounds = 40;
  {
    AnalyticsReporter reporter;
    reporter.SetSink(std::make_unique<JsonLinesFileSink>(file));
    uint64_t steady = 0;
    for (int i = 0; i < kRounds; ++i) {
      const uint64_t before = railshot::AllocationsOnThisThread();
      // The callback fills an object the reporter provides. A Json built here and passed to Report
      // would itself allocate on this thread and spoil the count.
      reporter.ReportWith("level_start", [&](Json& p) { p["level_number"] = i; });
      reporter.SendNow();
      reporter.ReportWith("level_finish", [&](Json& p) {
        p["level_number"] = i;
        p["won"] = i % 2 == 0;
      });
      reporter.SendNow();
      // The first round may allocate while the buffers reach their size; the other 39 are added
      // up, so a single allocation in one of them fails the test.
      if (i > 0) steady += railshot::AllocationsOnThisThread() - before;
    }
    if (!kSanitized) {
      EXPECT_EQ(steady, 0u);
    }
  }
  const std::vector<std::string> lines = ReadLines(file);
  ASSERT_EQ(lines.size(), 2u * kRounds);
  for (int i = 0; i < kRounds; ++i) {
    const Json start = Json::parse(lines[2 * i]);
    const Json finish = Json::parse(lines[2 * i + 1]);
    EXPECT_EQ(start["event"], "level_start");
    // Equality also rules out leftovers: a reused event that still held "won" from a finish would
    // fail here.
    EXPECT_EQ(start["params"], (Json{{"level_number", i}}));
    EXPECT_EQ(finish["event"], "level_finish");
    EXPECT_EQ(finish["params"].dump(), Json({{"level_number", i}, {"won", i % 2 == 0}}).dump());
  }
}

TEST(Analytics, SharedReporterIsOneInstanceAndDefaultsToTheDataFolder) {
  AnalyticsReporter& shared = AnalyticsService();
  EXPECT_EQ(&AnalyticsService(), &shared);
  EXPECT_EQ(DefaultAnalyticsFile(), UserDataDir() + "/analytics.jsonl");

  // Never let the test run send to the player's real data folder, now or at exit.
  auto batches = std::make_shared<Batches>();
  // The sink is replaced before the first report, so the probe goes to memory and not to the
  // default file, whose path was only compared.
  shared.SetSink(std::make_unique<RecordingSink>(batches));
  shared.Report("probe");
  shared.SendNow();
  ASSERT_EQ(batches->size(), 1u);
  // The shared reporter lives on after this test, so it is left with a file in the temp folder for
  // whatever is still reported.
  shared.SetSink(std::make_unique<JsonLinesFileSink>(::testing::TempDir() + "railshot_test_analytics.jsonl"));
}

}  // namespace
}  // namespace engine
