// Saves written beside the game: the newest value wins a burst, a reopened store reads what was saved, the
// program's end waits for a pending save, a writer killed at any moment leaves the old or the new file, and
// failed writes are reported. Children made with fork play the programs that end or are killed.
#include "engine/store/save_writer.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/store/pref_store.h"
#include "engine/store/settings.h"
#include "support/temp_folder.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

using test::ReadBytes;
using test::TempFolder;
using test::WriteBytes;

// Runs `body` in a child process and returns its exit status (-1 when it did not exit on its own).
int InChild(const std::function<void()>& body) {
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t child = ::fork();
  if (child == 0) {
    body();
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SaveWriter, TheNewestValueOfABurstWinsInEveryStore) {
  TempFolder tmp;
  const std::string prefsFile = tmp / "prefs.json";
  const std::string settingsFile = tmp / "settings.json";
  PrefStore prefs(prefsFile);
  Settings settings(settingsFile);
  // Two stores saving in turn, far faster than a disk takes them: each file ends with its own last value.
  for (int i = 1; i <= 2000; ++i) {
    prefs.SetInt("level", i);
    prefs.SetInt("coins", -i);
    settings.SetAnalyticsEnabled(i % 2 == 0);
  }
  settings.SetAnalyticsEnabled(false);
  EXPECT_TRUE(prefs.Flush());
  EXPECT_TRUE(settings.Flush());
  EXPECT_EQ(Json::parse(ReadBytes(prefsFile)), Json({{"level", 2000}, {"coins", -2000}}));
  EXPECT_EQ(Json::parse(ReadBytes(settingsFile)), Json({{"analyticsEnabled", false}}));
  // The last save after a wait lands as well: a burst leaves nothing behind that a later one could undo.
  prefs.DeleteAll();
  EXPECT_TRUE(prefs.Flush());
  EXPECT_EQ(Json::parse(ReadBytes(prefsFile)), Json::object());
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(tmp.Path())) names.push_back(entry.path().filename());
  EXPECT_EQ(names.size(), 2u) << "a temporary was left";
}

TEST(SaveWriter, AStoreOpenedOnAFileWithASaveOnItsWayReadsTheSavedValues) {
  struct Case {
    const char* label;
    std::function<int(const std::string& file)> reopen;  // the level a second look at the file reads
  };
  const std::vector<Case> cases = {
      {"a second store", [](const std::string& file) { return PrefStore(file).GetInt("level"); }},
      {"the shared store pointed at the file",
       [](const std::string& file) {
         SetPrefsFile(file);
         return Prefs().GetInt("level");
       }},
      {"the bytes after a flush",
       [](const std::string& file) {
         FlushSave(file);
         return Json::parse(ReadBytes(file))["level"].get<int>();
       }},
      {"the bytes after every save is flushed",
       [](const std::string& file) {
         FlushSaves();
         return Json::parse(ReadBytes(file))["level"].get<int>();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempFolder tmp;
    const std::string file = tmp / "prefs.json";
    PrefStore store(file);
    for (int i = 1; i <= 50; ++i) store.SetInt("level", i);
    EXPECT_EQ(c.reopen(file), 50);
    store.SetInt("level", 51);
    EXPECT_EQ(c.reopen(file), 51);
  }
  SetPrefsFile(::testing::TempDir() + "railshot_test_prefs.json");
}

TEST(SaveWriter, TheProgramsEndWaitsForThePendingSave) {
  struct Case {
    const char* label;
    std::function<void(const std::string& file)> saveAndEnd;  // saves level 42, then ends the program
  };
  const std::vector<Case> cases = {
      {"a store going out of scope",
       [](const std::string& file) {
         PrefStore store(file);
         store.SetInt("level", 42);
       }},
      {"the shared store at exit",
       [](const std::string& file) {
         SetPrefsFile(file);
         Prefs().SetInt("level", 42);
         std::exit(0);  // the statics' destructors run: the shared store's waits
       }},
      {"the shared store repointed",
       [](const std::string& file) {
         SetPrefsFile(file);
         Prefs().SetInt("level", 42);
         UsePrefsInMemory();
       }},
      {"every save flushed",
       [](const std::string& file) {
         PrefStore* leaked = new PrefStore(file);  // never destroyed: only the flush waits
         leaked->SetInt("level", 42);
         FlushSaves();
       }},
  };
  // The parent's writer is running when the children are made: each child needs a writer of its own.
  TempFolder warm;
  PrefStore(warm / "prefs.json").SetInt("level", 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempFolder tmp;
    const std::string file = tmp / "prefs.json";
    WriteBytes(file, R"({"level": 7})");
    // The child ends with _exit at once after the case: without the wait the write would be cut off.
    EXPECT_EQ(InChild([&] { c.saveAndEnd(file); }), 0);
    EXPECT_EQ(ReadBytes(file), "{\n  \"level\": 42\n}\n");
  }
}

TEST(SaveWriter, AWriterKilledAtAnyMomentLeavesTheOldOrTheNewFileNeverATornOne) {
  TempFolder tmp;
  const std::string file = tmp / "prefs.json";
  // A large value the store keeps as it found it makes each save long enough to be killed in the middle.
  const std::string pad(256 * 1024, 'x');
  WriteBytes(file, Json({{"pad", pad}, {"level", 0}}).dump());
  int last = 0;
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    std::fflush(stderr);
    const pid_t writer = ::fork();
    if (writer == 0) {
      PrefStore store(file);
      const int from = store.GetInt("level");
      if (::write(ready[1], "!", 1) != 1) ::_exit(1);
      for (int i = from + 1;; ++i) store.SetInt("level", i);
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);
    ::usleep(static_cast<useconds_t>(1000 + round * 1700));
    ASSERT_EQ(::kill(writer, SIGKILL), 0);
    ::waitpid(writer, nullptr, 0);

    // Whole JSON, the kept value intact and a level that only ever grew: one of the saves, complete.
    const std::string bytes = ReadBytes(file);
    ASSERT_TRUE(Json::accept(bytes)) << bytes.substr(0, 200);
    const Json saved = Json::parse(bytes);
    EXPECT_EQ(saved["pad"], pad);
    ASSERT_TRUE(saved["level"].is_number_integer());
    EXPECT_GE(saved["level"].get<int>(), last);
    last = saved["level"].get<int>();
  }
}

TEST(SaveWriter, AFailedWriteIsReportedOnceUntilAWriteSucceedsAndFlushSaysSo) {
  TempFolder tmp;
  const std::string blocker = tmp / "blocker";
  WriteBytes(blocker, "not a folder");
  const std::string file = blocker + "/prefs.json";
  PrefStore store(file);

  struct Step {
    const char* label;
    bool blocked;       // the folder cannot be made when the write runs
    bool flushes;       // what Flush says afterwards
    bool reportsAgain;  // one more line on standard error
  };
  const std::vector<Step> steps = {
      {"the first failure", true, false, true},
      {"a second failure in a row", true, false, false},
      {"the folder back", false, true, false},
      {"a failure after a success", true, false, true},
  };
  int level = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.label);
    fs::remove_all(blocker);
    if (s.blocked) WriteBytes(blocker, "not a folder");
    testing::internal::CaptureStderr();
    store.SetInt("level", ++level);
    store.SetInt("level", ++level);  // two saves, perhaps one write: still one line at most
    EXPECT_EQ(store.Flush(), s.flushes);
    const std::string err = testing::internal::GetCapturedStderr();
    if (s.reportsAgain) {
      EXPECT_EQ(err.rfind("railshot: could not save preferences to " + file + " (", 0), 0u) << err;
      EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    } else {
      EXPECT_EQ(err, "");
    }
    EXPECT_EQ(store.GetInt("level"), level);  // kept in memory either way
    if (s.flushes) {
      EXPECT_EQ(Json::parse(ReadBytes(file))["level"], level);
    }
  }
}

}  // namespace
}  // namespace engine
