// The data folder, preference store and settings: damaged, unusable and odd files, links, killed writers'
// temporaries, atomic replacement, round trips, the shared instances. Files live in fresh temp folders.
#include "engine/store/pref_store.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/store/data_dir.h"
#include "engine/store/settings.h"
#include "support/env_override.h"
#include "support/odd_files.h"
#include "support/temp_folder.h"
#include "support/test_world.h"
#include "support/unprivileged.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

using test::ReadBytes;
using test::TempFolder;
using test::WriteBytes;

// The order of directory_iterator is unspecified, so the names are sorted and callers can compare
// them with a literal list. Folders, links and hidden files are listed like regular files, one
// level deep. That lets a test catch a stray temporary or backup as well as a missing file.
std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

Json ParseFile(const std::string& path) { return Json::parse(ReadBytes(path)); }

// Counts newline characters, so a message without a final newline would count as 0. The tests rely
// on this: one report means exactly one finished line on stderr.
long Lines(const std::string& text) { return std::count(text.begin(), text.end(), '\n'); }

using test::EnvOverride;
using test::RunUnprivileged;

// --- The data folder ---

TEST(DataDir, FollowsXdgDataHomeOnlyWhenAbsolute) {
  // A null xdg stands for an unset variable, which must give the same result as an empty or
  // relative one: the fallback under home. The expected value is the folder, and both default file
  // names are checked against it.
  struct Case {
    const char* xdg;
    const char* home;
    const char* expected;
  };
  for (const Case& c : {
           Case{"/data", "/home/pat", "/data/railshot"},
           Case{"/data/", "/home/pat", "/data/railshot"},
           Case{"relative/data", "/home/pat", "/home/pat/.local/share/railshot"},
           Case{"", "/home/pat", "/home/pat/.local/share/railshot"},
           Case{nullptr, "/home/pat", "/home/pat/.local/share/railshot"},
           Case{nullptr, "/home/pat/", "/home/pat/.local/share/railshot"},
       }) {
    SCOPED_TRACE(c.xdg ? c.xdg : "(unset)");
    EnvOverride xdg("XDG_DATA_HOME", c.xdg);
    EnvOverride home("HOME", c.home);
    EXPECT_EQ(UserDataDir(), c.expected);
    EXPECT_EQ(DefaultPrefsFile(), std::string(c.expected) + "/prefs.json");
    EXPECT_EQ(DefaultSettingsFile(), std::string(c.expected) + "/settings.json");
  }
}

TEST(DataDir, NamingTheFolderDoesNotCreateIt) {
  TempFolder tmp;
  EnvOverride xdg("XDG_DATA_HOME", tmp.Path().c_str());
  EXPECT_EQ(UserDataDir(), tmp / "railshot");
  EXPECT_FALSE(fs::exists(tmp / "railshot"));
}

// EnsureDir answers whether the path is a folder afterwards, not whether it made one, so a second
// call on the same path succeeds too.
TEST(DataDir, EnsureDirCreatesParentsAndFailsUnderARegularFile) {
  TempFolder tmp;
  EXPECT_TRUE(EnsureDir(tmp / "a/b/c"));
  EXPECT_TRUE(fs::is_directory(tmp / "a/b/c"));
  EXPECT_TRUE(EnsureDir(tmp / "a/b/c"));  // already there

  WriteBytes(tmp / "plain", "x");
  // The path exists here but is a regular file, which must count as failure. The next call fails
  // because a parent is that file, and the last because an empty path names nothing.
  EXPECT_FALSE(EnsureDir(tmp / "plain"));
  EXPECT_FALSE(EnsureDir(tmp / "plain/sub"));
  EXPECT_FALSE(EnsureDir(""));
}

TEST(DataDir, AtomicWriteReplacesTheFileAndLeavesNoTemporary) {
  TempFolder tmp;
  // Neither deep nor deep/er exists yet, so the first write has to create both parents. The second
  // write then takes the other route, over a file that is already there.
  const std::string file = tmp / "deep/er/data.json";
  std::string error;
  ASSERT_TRUE(AtomicWriteFile(file, "first", error)) << error;
  ASSERT_TRUE(AtomicWriteFile(file, "second", error)) << error;
  EXPECT_EQ(ReadBytes(file), "second");
  EXPECT_EQ(Names(tmp / "deep/er"), std::vector<std::string>{"data.json"});
}

TEST(DataDir, FailedAtomicWriteKeepsTheOldEntryAndLeavesNoTemporary) {
  TempFolder tmp;
  // A non-empty folder where the file should be: it is never replaced.
  EnsureDir(tmp / "taken");
  WriteBytes(tmp / "taken/inside", "keep me");
  std::string error;
  // The failure must come with a message, and the listing below must show taken alone, so a
  // temporary made on the way has to be removed on the error path as well.
  EXPECT_FALSE(AtomicWriteFile(tmp / "taken", "new", error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(Names(tmp.Path()), std::vector<std::string>{"taken"});
  EXPECT_EQ(ReadBytes(tmp / "taken/inside"), "keep me");

  WriteBytes(tmp / "plain", "x");
  // The first failure filled error, so it is emptied here to make the check below read the message
  // of this call alone.
  error.clear();
  EXPECT_FALSE(AtomicWriteFile(tmp / "plain/file.json", "new", error));
  EXPECT_NE(error.find("plain"), std::string::npos) << error;
}

// --- The preference store ---

TEST(PrefStore, DamagedFileIsReportedOnceKeptAsideReadAsEmptyAndRepairedByTheNextWrite) {
  struct Case {
    const char* label;
    // A std::string rather than a C string, because the garbage case starts with a NUL byte that
    // would end a C string at length 0. Its explicit length is 3 leading bytes, 9 characters of "
    // garbage " and 2 trailing bytes, 14 in all.
    std::string bytes;
  };
  // The last two cases are valid JSON. They are here because parsing is not enough: the top level
  // has to be an object, or the file counts as damaged.
  const std::vector<Case> cases = {
      {"empty", ""},
      {"only blanks", "  \n\t"},
      {"garbage bytes", std::string("\x00\xff\xfe garbage \x01\x7f", 14)},
      {"truncated JSON", R"({"level": 3, "score)"},
      {"array instead of an object", "[1, 2, 3]"},
      {"bare number", "7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempFolder tmp;
    const std::string file = tmp / "prefs.json";
    WriteBytes(file, c.bytes);

    // The capture closes right after the constructor, so the report has to come from loading the
    // file and not from the first read.
    testing::internal::CaptureStderr();
    PrefStore store(file);
    const std::string loadErr = testing::internal::GetCapturedStderr();
    // The truncated case contains the text "level": 3, yet 0 is expected: nothing is salvaged from
    // a file that does not parse as a whole.
    EXPECT_EQ(store.GetInt("level"), 0);
    EXPECT_FALSE(store.HasKey("level"));
    EXPECT_FALSE(store.HasKey("coins"));
    EXPECT_EQ(Lines(loadErr), 1) << loadErr;
    EXPECT_NE(loadErr.find(file), std::string::npos) << loadErr;
    ASSERT_TRUE(fs::exists(file + ".corrupt"));
    // The backup is compared byte for byte, the empty file included, so a damaged file must be
    // kept as it was and not as some cleaned-up form.
    EXPECT_EQ(ReadBytes(file + ".corrupt"), c.bytes);

    testing::internal::CaptureStderr();
    store.SetInt("level", 7);
    EXPECT_TRUE(store.Flush());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    const Json saved = ParseFile(file);
    // Comparing the whole document shows that the new file is built from memory alone, with
    // nothing carried over from the damaged bytes.
    EXPECT_EQ(saved, Json({{"level", 7}}));

    testing::internal::CaptureStderr();
    PrefStore reopened(file);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(reopened.GetInt("level"), 7);
  }
}

TEST(PrefStore, LaterDamageNeverOverwritesAnEarlierBackup) {
  TempFolder tmp;
  const std::string file = tmp / "prefs.json";
  const std::vector<std::string> damage = {"first", "second", "third"};
  // Each round puts new damage at the same path and opens a store on it, which sets the file aside
  // under the first free name: .corrupt, then .corrupt.1, then .corrupt.2. The capture just keeps
  // the expected reports out of the test output.
  for (const std::string& bytes : damage) {
    WriteBytes(file, bytes);
    testing::internal::CaptureStderr();
    PrefStore store(file);
    testing::internal::GetCapturedStderr();
  }
  EXPECT_EQ(ReadBytes(file + ".corrupt"), "first");
  EXPECT_EQ(ReadBytes(file + ".corrupt.1"), "second");
  EXPECT_EQ(ReadBytes(file + ".corrupt.2"), "third");
  // Setting aside is a move, not a copy, and a store that was opened but never written to must not
  // create a new file when it is destroyed.
  EXPECT_FALSE(fs::exists(file));
}

TEST(PrefStore, ValuesSurviveANewStoreOnTheSameFile) {
  TempFolder tmp;
  const std::string file = tmp / "prefs.json";
  struct Entry {
    const char* key;
    int value;
  };
  // The two int limits check that no value is narrowed or rounded on its way through JSON, and the
  // last key checks that quotes, blanks and slashes in a key are escaped and read back unchanged.
  const std::vector<Entry> entries = {
      {"level", 3}, {"best", INT_MAX}, {"debt", INT_MIN}, {"zero", 0}, {"key with spaces/and \"quotes\"", -1},
  };
  {
    // There is no Flush in this block, so the values must have reached the disk by the time the
    // store is destroyed at its end.
    PrefStore store(file);
    EXPECT_EQ(store.File(), file);
    for (const Entry& e : entries) store.SetInt(e.key, e.value);
    store.SetInt("level", 4);  // overwrites, not duplicates
  }
  testing::internal::CaptureStderr();
  PrefStore reopened(file);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  for (const Entry& e : entries) {
    EXPECT_TRUE(reopened.HasKey(e.key)) << e.key;
    // The table still says 3 for level, but the block above set it to 4 afterwards, so that key
    // has its own expected value.
    EXPECT_EQ(reopened.GetInt(e.key), std::string(e.key) == "level" ? 4 : e.value) << e.key;
  }
  EXPECT_FALSE(reopened.HasKey("missing"));
  EXPECT_EQ(reopened.GetInt("missing"), 0);
  // Six SetInt calls were made for five distinct keys, so the file must hold five.
  EXPECT_EQ(ParseFile(file).size(), entries.size());
}

TEST(PrefStore, DeleteAllEmptiesTheStoreAndTheFile) {
  TempFolder tmp;
  const std::string file = tmp / "prefs.json";
  PrefStore store(file);
  store.SetInt("level", 5);
  store.SetInt("coins", 9);
  store.DeleteAll();
  EXPECT_FALSE(store.HasKey("level"));
  EXPECT_TRUE(store.Flush());
  // The file stays in place holding an empty object; it is not deleted.
  EXPECT_EQ(ParseFile(file), Json::object());
  PrefStore reopened(file);
  EXPECT_FALSE(reopened.HasKey("coins"));
}

TEST(PrefStore, WritesLeaveNoTemporaryFileBehind) {
  TempFolder tmp;
  const std::string file = tmp / "prefs.json";
  PrefStore store(file);
  // i % 3 cycles over k0, k1 and k2, so 20 writes keep replacing the same three values, ending at
  // k0 = 18, k1 = 19 and k2 = 17. Repeated saves of one file are where leftover temporaries would
  // pile up.
  for (int i = 0; i < 20; ++i) store.SetInt("k" + std::to_string(i % 3), i);
  store.DeleteAll();
  store.SetInt("level", 1);
  EXPECT_TRUE(store.Flush());
  EXPECT_EQ(Names(tmp.Path()), std::vector<std::string>{"prefs.json"});
}

TEST(PrefStore, MissingFileIsSilentAndCreatesItsFolderOnTheFirstWrite) {
  TempFolder tmp;
  const std::string file = tmp / "data/railshot/prefs.json";
  testing::internal::CaptureStderr();
  PrefStore store(file);
  EXPECT_EQ(store.GetInt("level"), 0);
  // Opening and reading must not create the file. The missing folders data/railshot appear with
  // the first write instead.
  EXPECT_FALSE(fs::exists(file));
  store.SetInt("level", 2);
  EXPECT_TRUE(store.Flush());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(ParseFile(file), Json({{"level", 2}}));
}

// Writes that cannot reach the disk are reported once and the values stay readable in memory.
void ExpectUnwritableStoreKeepsValues(const std::string& file) {
  // The capture spans the constructor and all five changes, so the single line expected below
  // covers the whole series and not one line per failed write. In memory level goes 4, 5, is
  // deleted and becomes 6, while coins is set to 2 and then deleted, which leaves level alone.
  testing::internal::CaptureStderr();
  PrefStore store(file);
  store.SetInt("level", 4);
  store.SetInt("level", 5);
  store.SetInt("coins", 2);
  store.DeleteAll();
  store.SetInt("level", 6);
  EXPECT_FALSE(store.Flush());
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(Lines(err), 1) << err;
  EXPECT_NE(err.find(file), std::string::npos) << err;
  EXPECT_EQ(store.GetInt("level"), 6);
  EXPECT_FALSE(store.HasKey("coins"));
}

TEST(PrefStore, PathUnderARegularFileKeepsValuesInMemoryAndSavesThemOnceWritable) {
  TempFolder tmp;
  const std::string blocker = tmp / "blocker";
  WriteBytes(blocker, "not a folder");
  // The parent of this path is a regular file, so the folder can neither be created nor opened.
  // That holds for root too, so this test needs no change of user.
  const std::string file = blocker + "/prefs.json";
  ExpectUnwritableStoreKeepsValues(file);

  // Once the folder can be written again, the next write saves everything held in memory.
  testing::internal::CaptureStderr();
  PrefStore store(file);
  store.SetInt("level", 3);
  EXPECT_FALSE(store.Flush());
  // With the blocker gone, its name is free to become the folder the store needs. The write of
  // coins then has to save level as well, although the attempt to save level had failed earlier.
  fs::remove(blocker);
  store.SetInt("coins", 8);
  EXPECT_TRUE(store.Flush());
  const std::string err = testing::internal::GetCapturedStderr();
  // The one line is the failed write. The later success is not announced.
  EXPECT_EQ(Lines(err), 1) << err;
  EXPECT_EQ(ParseFile(file), Json({{"level", 3}, {"coins", 8}}));
}

TEST(PrefStore, ReadOnlyFolderKeepsValuesInMemoryAndTheOldFileIntact) {
  TempFolder tmp;
  const std::string dir = tmp / "locked";
  ASSERT_TRUE(EnsureDir(dir));
  const std::string file = dir + "/prefs.json";
  WriteBytes(file, R"({"level": 1})");
  // Root writes through folder permissions, so the store runs as a user the folder keeps out.
  ASSERT_EQ(::chmod(tmp.Path().c_str(), 0755), 0);
  // The file itself stays readable to others, so the store can load it. What stops the save is the
  // folder's mode 0555, which allows no new entry and so no temporary.
  ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
  ASSERT_EQ(::chmod(dir.c_str(), 0555), 0);
  std::string err;
  const int code = RunUnprivileged(
      [](const std::string& path) {
        ExpectUnwritableStoreKeepsValues(path);
        // The check runs in another process, where a recorded gtest failure would not reach this
        // one, so it is turned into an exit code: 1 for a failure, 0 for none. The messages come
        // back through err.
        return ::testing::Test::HasFailure() ? 1 : 0;
      },
      file, err);
  // Failing to change the user is told apart from a failed check, because in that case the store
  // was not tested at all.
  ASSERT_NE(code, test::kCouldNotDropRoot) << "could not drop root's rights";
  EXPECT_EQ(code, 0) << err;
  // The checks changed and deleted level in memory, yet the file must still hold its old value,
  // and the listing must show no temporary beside it.
  EXPECT_EQ(ParseFile(file), Json({{"level", 1}}));
  EXPECT_EQ(Names(dir), std::vector<std::string>{"prefs.json"});
  ::chmod(dir.c_str(), 0700);
}

TEST(PrefStore, SharedStoreOpensTheChosenFileAndReloadsWhenRepointed) {
  TempFolder tmp;
  const std::string first = tmp / "first.json";
  const std::string second = tmp / "second.json";
  WriteBytes(second, R"({"level": 9})");

  SetPrefsFile(first);
  PrefStore& prefs = Prefs();
  EXPECT_EQ(prefs.File(), first);
  prefs.SetInt("level", 2);
  EXPECT_TRUE(prefs.Flush());
  EXPECT_EQ(ParseFile(first), Json({{"level", 2}}));

  SetPrefsFile(second);
  // Repointing reloads the same object in place, so a reference taken before SetPrefsFile stays
  // valid and shows the new file's values.
  EXPECT_EQ(&Prefs(), &prefs);
  EXPECT_EQ(prefs.File(), second);
  EXPECT_EQ(prefs.GetInt("level"), 9);
  EXPECT_EQ(ParseFile(first), Json({{"level", 2}}));

  // Leave the shared store on a scratch path, never the player's real data folder.
  SetPrefsFile(::testing::TempDir() + "railshot_test_prefs.json");
}

// --- What a store file may hold or name ---

TEST(PrefStore, AValueOfAnotherTypeReadsAsUnsetForItsKeyAloneAndTheFileIsKept) {
  struct Case {
    const char* label;
    const char* level;         // the JSON saved under "level"
    std::optional<int> reads;  // what it reads as; nothing: unset, and reported once
  };
  // A number is accepted by its value, not by its spelling: it must be whole and fit an int. So
  // 3.0 and 1e2 read as 3 and 100, and 2147483647.0 is just inside, while 2.5 and 2147483648 (one
  // above INT_MAX) read as unset. Nothing is rounded or clamped.
  const std::vector<Case> cases = {
      {"integer", "3", 3},
      {"integral float", "3.0", 3},
      {"negative integral float", "-2.0", -2},
      {"exponent", "1e2", 100},
      {"largest int as a float", "2147483647.0", INT_MAX},
      {"smallest int", "-2147483648", INT_MIN},
      {"fraction", "2.5", std::nullopt},
      {"string", R"("three")", std::nullopt},
      {"boolean", "true", std::nullopt},
      {"null", "null", std::nullopt},
      {"object", R"({"n": 1})", std::nullopt},
      {"array", "[3]", std::nullopt},
      {"just above int range", "2147483648", std::nullopt},
      {"just below int range", "-2147483649", std::nullopt},
      {"huge", "99999999999", std::nullopt},
      {"huge float", "1e300", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempFolder tmp;
    const std::string file = tmp / "prefs.json";
    // The tested value sits between two sound ones, as in {"coins": 5, "level": 2.5, "volume":
    // 0.5}. That shows that one odd value does not spoil its neighbours, and volume is a fraction
    // that the store must carry even though GetInt could not return it.
    const std::string bytes = std::string(R"({"coins": 5, "level": )") + c.level + R"(, "volume": 0.5})";
    WriteBytes(file, bytes);

    testing::internal::CaptureStderr();
    PrefStore store(file);
    EXPECT_EQ(store.GetInt("coins"), 5);
    EXPECT_EQ(store.HasKey("level"), c.reads.has_value());
    EXPECT_EQ(store.GetInt("level"), c.reads.value_or(0));
    // The repeated read is deliberate: a key with an odd value is reported once, not at each read.
    EXPECT_EQ(store.GetInt("level"), c.reads.value_or(0));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Lines(err), c.reads ? 0 : 1) << err;
    if (!c.reads) {
      // rfind with start position 0 can match only at the very beginning, so this is a starts-with
      // test.
      EXPECT_EQ(err.rfind("railshot: ", 0), 0u) << err;
      EXPECT_NE(err.find(file), std::string::npos) << err;
      EXPECT_NE(err.find("\"level\""), std::string::npos) << err;
    }
    // Reading never rewrites the file or sets it aside.
    EXPECT_EQ(ReadBytes(file), bytes);
    EXPECT_EQ(Names(tmp.Path()), std::vector<std::string>{"prefs.json"});

    // Writing another key keeps the odd value as it was; writing the key itself replaces it.
    store.SetInt("coins", 6);
    EXPECT_TRUE(store.Flush());
    const Json saved = ParseFile(file);
    // Compared as parsed JSON, since saving may spell a number differently while keeping its
    // value.
    EXPECT_EQ(saved["level"], Json::parse(c.level));
    EXPECT_EQ(saved["volume"], 0.5);
    EXPECT_EQ(saved["coins"], 6);
    store.SetInt("level", 4);
    EXPECT_TRUE(store.Flush());
    EXPECT_EQ(ParseFile(file)["level"], 4);
    EXPECT_EQ(PrefStore(file).GetInt("level"), 4);
  }
}

TEST(PrefStore, EveryKeyIsWrittenBackInItsPlaceWithItsValue) {
  TempFolder tmp;
  const std::string file = tmp / "prefs.json";
  const Json original = Json::parse(ReadBytes(test::Fixture("engine/store/other_keys.prefs.json")));
  WriteBytes(file, ReadBytes(test::Fixture("engine/store/other_keys.prefs.json")));

  testing::internal::CaptureStderr();
  PrefStore store(file);
  EXPECT_EQ(store.GetInt("level"), 3);
  EXPECT_EQ(store.GetInt("coins"), 12);
  store.SetInt("level", 4);
  store.SetInt("best", 9);
  EXPECT_TRUE(store.Flush());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  // The expected document is the original with level changed where it stands and best added, so
  // keys the test never touches are compared too.
  Json expected = original;
  expected["level"] = 4;
  expected["best"] = 9;  // new keys go last
  const Json saved = ParseFile(file);
  EXPECT_EQ(saved, expected) << saved.dump();
  std::vector<std::string> keys;
  for (const auto& [key, value] : saved.items()) keys.push_back(key);
  // Order is checked on a list of its own: level stays second although its value changed, and best
  // comes after the keys that were already there.
  EXPECT_EQ(keys, (std::vector<std::string>{"volume", "level", "name", "unlocked", "coins", "best"}));

  // Deleting everything means everything, the keys the game does not know included.
  store.DeleteAll();
  EXPECT_TRUE(store.Flush());
  EXPECT_EQ(ParseFile(file), Json::object());
}

// The things a preference or settings path may name that are no file to read or replace.
const std::vector<std::pair<const char*, test::Special>>& UnusablePaths() {
  static const std::vector<std::pair<const char*, test::Special>> cases = {
      {"folder", test::Special::kFolder},
      {"named pipe", test::Special::kPipe},
      {"null device", test::Special::kNullDevice},
      {"zero device", test::Special::kZeroDevice},
      {"random device", test::Special::kRandomDevice},
      {"link to itself", test::Special::kLinkLoop},
      {"link to a folder", test::Special::kLinkToFolder},
      {"file over 1 MiB", test::Special::kLargeFile},
  };
  return cases;
}

// Opens a store of each kind at `path`, reads, writes and reads again; returns what was said on stderr.
struct StoreKind {
  const char* label;
  // Returns the stderr text of the whole exercise, from opening to Flush, so the caller can
  // require one report for all of it.
  std::string (*exercise)(const std::string& path);
};

std::string ExercisePrefs(const std::string& path) {
  testing::internal::CaptureStderr();
  PrefStore store(path);
  EXPECT_EQ(store.GetInt("level"), 0);
  store.SetInt("level", 5);
  store.SetInt("level", 6);
  store.DeleteAll();
  store.SetInt("coins", 2);
  EXPECT_FALSE(store.HasKey("level"));
  EXPECT_EQ(store.GetInt("coins"), 2);
  // Writes() being false means the store has given up on the path and works from memory alone. The
  // values set above must still read back, while Flush has to say that they were not saved.
  EXPECT_FALSE(store.Writes());
  EXPECT_FALSE(store.Flush());
  return testing::internal::GetCapturedStderr();
}

std::string ExerciseSettings(const std::string& path) {
  testing::internal::CaptureStderr();
  Settings settings(path);
  // The default is true, so the false read below can only come from the value set in memory. It is
  // set twice to show that the second attempt adds no report.
  EXPECT_TRUE(settings.AnalyticsEnabled());
  settings.SetAnalyticsEnabled(false);
  settings.SetAnalyticsEnabled(false);
  EXPECT_FALSE(settings.AnalyticsEnabled());
  EXPECT_FALSE(settings.Writes());
  EXPECT_FALSE(settings.Flush());
  return testing::internal::GetCapturedStderr();
}

const StoreKind kStoreKinds[] = {{"preferences", &ExercisePrefs}, {"settings", &ExerciseSettings}};

TEST(StoreFile, APathThatIsNoRegularFileIsReportedOnceLeftAloneAndValuesStayInMemory) {
  for (const StoreKind& kind : kStoreKinds) {
    for (const auto& [label, special] : UnusablePaths()) {
      SCOPED_TRACE(std::string(kind.label) + ", " + label);
      TempFolder tmp;
      const std::string path = tmp / "store.json";
      std::string why;
      // Some of these cannot be made on every machine. Such a case is named in the output and
      // passed over rather than failed, so the rest still run.
      if (!test::MakeSpecial(special, path, why)) {
        std::printf("  %s at a %s: not checked here (%s)\n", kind.label, label, why.c_str());
        continue;
      }
      const std::string before = test::Fingerprint(path);
      const std::vector<std::string> names = Names(tmp.Path());

      // Returning at all is part of the check: a plain blocking open of a named pipe waits for a
      // writer, and a read to the end of the zero or random device would not finish.
      const std::string err = kind.exercise(path);
      EXPECT_EQ(Lines(err), 1) << err;
      EXPECT_EQ(err.rfind("railshot: ", 0), 0u) << err;
      EXPECT_NE(err.find(path), std::string::npos) << err;
      EXPECT_NE(err.find("in memory"), std::string::npos) << err;
      // Nothing moved, replaced or added: no backup, no temporary.
      EXPECT_EQ(test::Fingerprint(path), before);
      EXPECT_EQ(Names(tmp.Path()), names);
    }
  }
}

// In the child: both stores start afresh from memory and keep what the game sets there.
int CheckUnreadableStores(const std::string& dir) {
  // The exit code tells which step failed: 1 for opening the preferences, 2 for keeping a value in
  // memory, 3 for the settings. The files hold level 7 and analytics off, so reading 0 and on
  // proves that the defaults were used and not the contents.
  PrefStore prefs(dir + "/prefs.json");
  if (prefs.GetInt("level") != 0 || prefs.Writes()) return 1;
  prefs.SetInt("level", 9);
  if (prefs.GetInt("level") != 9) return 2;
  Settings settings(dir + "/settings.json");
  if (!settings.AnalyticsEnabled() || settings.Writes()) return 3;
  // The value is already true. The call gives the store a chance to write, and the parent then
  // checks that the file still says false.
  settings.SetAnalyticsEnabled(true);
  return 0;
}

TEST(StoreFile, AnUnreadableFileIsReportedOnceLeftAloneAndNeverOverwritten) {
  TempFolder tmp;
  const std::string dir = tmp / "shared";
  ASSERT_TRUE(EnsureDir(dir));
  const std::string prefs = dir + "/prefs.json";
  const std::string settings = dir + "/settings.json";
  WriteBytes(prefs, R"({"level": 7})");
  WriteBytes(settings, R"({"analyticsEnabled": false})");
  // The folder is open to everyone, so only the store's own care keeps it from moving or replacing the files.
  ASSERT_EQ(::chmod(tmp.Path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(dir.c_str(), 0777), 0);
  // The mode depends on who runs the test. As root the files belong to root, so 0600 keeps the
  // unprivileged child out. Otherwise the user running the test owns them and could still read at
  // 0600, so all rights are taken away.
  ASSERT_EQ(::chmod(prefs.c_str(), ::geteuid() == 0 ? 0600 : 0), 0);
  ASSERT_EQ(::chmod(settings.c_str(), ::geteuid() == 0 ? 0600 : 0), 0);

  std::string err;
  const int code = RunUnprivileged(&CheckUnreadableStores, dir, err);
  ASSERT_NE(code, test::kCouldNotDropRoot) << "could not drop root's rights";
  EXPECT_EQ(code, 0) << err;
  // Two lines for two stores, one each, although both were read and written several times.
  EXPECT_EQ(Lines(err), 2) << err;
  for (const std::string& file : {prefs, settings}) {
    EXPECT_NE(
        err.find("railshot: " + std::string(file == prefs ? "preferences" : "settings") + " file " + file),
        std::string::npos)
        << err;
  }
  EXPECT_NE(err.find("Permission denied"), std::string::npos) << err;
  ::chmod(prefs.c_str(), 0600);
  ::chmod(settings.c_str(), 0600);
  EXPECT_EQ(ReadBytes(prefs), R"({"level": 7})");
  EXPECT_EQ(ReadBytes(settings), R"({"analyticsEnabled": false})");
  EXPECT_EQ(Names(dir), (std::vector<std::string>{"prefs.json", "settings.json"}));
}

TEST(StoreFile, SavingThroughASymbolicLinkWritesItsTarget) {
  struct Case {
    const char* label;
    std::vector<std::pair<std::string, std::string>> links;  // name -> target, in the order made
    std::string target;                                      // the file the store ends up in
    std::string before;                                      // what the target held, "" for nothing
  };
  const std::vector<Case> cases = {
      {"relative link", {{"prefs.json", "real/prefs.json"}}, "real/prefs.json", R"({"level": 2})"},
      {"chain of links",
       {{"second", "real/prefs.json"}, {"prefs.json", "second"}},
       "real/prefs.json",
       R"({"level": 2})"},
      {"link to nothing yet", {{"prefs.json", "real/prefs.json"}}, "real/prefs.json", ""},
      {"link to a damaged file", {{"prefs.json", "real/prefs.json"}}, "real/prefs.json", "{ torn"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempFolder tmp;
    ASSERT_TRUE(EnsureDir(tmp / "real"));
    // An empty before means the target is not created, which leaves the link dangling. The folder
    // real exists in each case, so just the file itself is missing.
    if (!c.before.empty()) WriteBytes(tmp / c.target, c.before);
    // A relative target is resolved from the folder that holds the link, so real/prefs.json means
    // the one inside the temporary folder. In the chain, prefs.json leads to second and second to
    // the real file.
    for (const auto& [name, target] : c.links) ASSERT_EQ(::symlink(target.c_str(), (tmp / name).c_str()), 0);
    const std::string file = tmp / "prefs.json";

    testing::internal::CaptureStderr();
    PrefStore store(file);
    const std::string err = testing::internal::GetCapturedStderr();
    const bool damaged = c.before == "{ torn";
    EXPECT_EQ(store.GetInt("level"), c.before == R"({"level": 2})" ? 2 : 0);
    EXPECT_EQ(Lines(err), damaged ? 1 : 0) << err;
    store.SetInt("coins", 4);
    EXPECT_TRUE(store.Flush());

    // The links are still links, the target holds the save, and a damaged target was kept beside itself.
    for (const auto& [name, target] : c.links) EXPECT_TRUE(fs::is_symlink(tmp / name)) << name;
    // The target is read by its own path and not through the link. A save that renamed its
    // temporary over prefs.json would replace the link with a regular file and leave this target
    // as it was.
    EXPECT_EQ(ParseFile(tmp / c.target)["coins"], 4);
    std::vector<std::string> expected = {"prefs.json"};
    if (damaged) expected.push_back("prefs.json.corrupt");
    // The backup is expected in real, beside the target, because the damaged file lives there and
    // not where the link is.
    EXPECT_EQ(Names(tmp / "real"), expected);
    if (damaged) {
      EXPECT_EQ(ReadBytes(tmp / "real/prefs.json.corrupt"), "{ torn");
    }
  }
}

TEST(StoreFile, AtomicWriteNeverReplacesWhatIsNoRegularFile) {
  for (const test::Special special : {test::Special::kFolder, test::Special::kPipe,
                                      test::Special::kNullDevice, test::Special::kLinkToFolder}) {
    TempFolder tmp;
    const std::string path = tmp / "prefs.json";
    std::string why;
    if (!test::MakeSpecial(special, path, why)) continue;
    SCOPED_TRACE(test::Fingerprint(path));
    const std::string before = test::Fingerprint(path);
    const std::vector<std::string> names = Names(tmp.Path());
    std::string error;
    // The rename call can replace a pipe or a device node without complaint, so the refusal has to
    // come from a look at what the path names and not from a failing rename.
    EXPECT_FALSE(AtomicWriteFile(path, "{}", error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(test::Fingerprint(path), before);
    EXPECT_EQ(Names(tmp.Path()), names);
  }
}

// A process id that no process has now: a child that has already been waited for.
pid_t DeadPid() {
  // A child that has exited but has not been waited for still holds its process id and would look
  // alive. Waiting for it below releases the id, which is what makes it dead for the store's
  // check.
  const pid_t child = ::fork();
  // _exit ends the child without running exit handlers or flushing stdio buffers copied from the
  // parent, which would print text twice.
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

TEST(StoreFile, OpeningRemovesOnlyTheTemporariesOfWritersThatNoLongerRun) {
  TempFolder tmp;
  const std::string file = tmp / "prefs.json";
  WriteBytes(file, R"({"level": 2})");
  const std::string dead = std::to_string(DeadPid());
  // The parent process serves as another live writer, since it is expected to outlast the test.
  const std::string alive = std::to_string(::getppid());
  const std::string self = std::to_string(::getpid());
  struct Entry {
    std::string name;
    bool kept;
  };
  // The names a save makes are the file name, .tmp-, the writer's process id, and six characters;
  // toolong has seven and so does not match. Without a process id, age decides: Q1w2E3 and R4t5Y6
  // differ just in their times, and the old one goes.
  const std::vector<Entry> entries = {
      {"prefs.json.tmp-" + dead + "-a1B2c3", false},
      {"prefs.json.tmp-" + alive + "-a1B2c3", true},    // a save running in another process
      {"prefs.json.tmp-" + self + "-x9Y8z7", true},     // one of this process's own
      {"prefs.json.tmp-Q1w2E3", true},                  // unnamed and fresh: a save may be running
      {"prefs.json.tmp-R4t5Y6", false},                 // unnamed and untouched for two hours
      {"prefs.json.tmp-" + dead + "-toolong", true},    // not a name a save makes
      {"settings.json.tmp-" + dead + "-a1B2c3", true},  // another store's, for that store to judge
  };
  for (const Entry& e : entries) WriteBytes(tmp / e.name, "partial");
  // The two entries are access and modification time, both set 7200 seconds back, which is the two
  // hours the table speaks of.
  const struct timespec old[2] = {{std::time(nullptr) - 7200, 0}, {std::time(nullptr) - 7200, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (tmp / "prefs.json.tmp-R4t5Y6").c_str(), old, 0), 0);
  // Not a file a save could have left: never removed, whatever its name.
  ASSERT_TRUE(EnsureDir(tmp / ("prefs.json.tmp-" + dead + "-fOlDeR")));

  testing::internal::CaptureStderr();
  PrefStore store(file);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(store.GetInt("level"), 2);
  // The folder's name matches a dead writer's temporary in full, six characters included, so its
  // survival shows that the type of the entry is checked as well.
  std::vector<std::string> expected = {"prefs.json", "prefs.json.tmp-" + dead + "-fOlDeR"};
  for (const Entry& e : entries) {
    if (e.kept) expected.push_back(e.name);
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Names(tmp.Path()), expected);

  // Settings clear their own the same way.
  Settings settings(tmp / "settings.json");
  // The preferences store left this same file alone above. It goes now because its name belongs to
  // the settings file and its writer is dead.
  EXPECT_FALSE(fs::exists(tmp / ("settings.json.tmp-" + dead + "-a1B2c3")));
}

TEST(StoreFile, AWriterKilledInTheMiddleOfSavingLeavesNothingTheNextStartKeeps) {
  TempFolder tmp;
  const std::string file = tmp / "prefs.json";
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE(round);
    // Text still buffered at the fork would exist in both processes and could be written twice.
    std::fflush(stderr);
    // The writer sends one byte through this pipe once its first save has been flushed. The parent
    // waits for it, so the kill falls into the endless run of saves and the file is known to hold
    // a level.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t writer = ::fork();
    if (writer == 0) {
      PrefStore store(file);
      store.SetInt("level", 0);
      if (!store.Flush() || ::write(ready[1], "!", 1) != 1) ::_exit(1);
      for (int i = 1;; ++i) store.SetInt("level", i);
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);
    ::usleep(3000 + round * 2000);
    // The pause before this grows from 3 ms in round 0 to 21 ms in round 9, so the kills fall at
    // different moments of a save. SIGKILL cannot be caught, so the writer gets no chance to tidy
    // up. It is then waited for, which frees its process id and lets the next store see it as
    // dead.
    ASSERT_EQ(::kill(writer, SIGKILL), 0);
    ::waitpid(writer, nullptr, 0);
    // Whatever was left carries the killed writer's process id.
    for (const std::string& name : Names(tmp.Path())) {
      if (name != "prefs.json") {
        // Leftovers of earlier rounds were removed when that round's store opened, so a temporary
        // found now must be from this writer.
        EXPECT_EQ(name.rfind("prefs.json.tmp-" + std::to_string(writer) + "-", 0), 0u) << name;
      }
    }

    // Opening must be silent: a save is moved into place as a whole, so a kill may lose the latest
    // value but must not leave a torn file to report.
    testing::internal::CaptureStderr();
    PrefStore store(file);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // Just the presence of the key is checked, because how far the writer counted before it was
    // killed differs from run to run.
    EXPECT_TRUE(store.HasKey("level"));
    EXPECT_EQ(Names(tmp.Path()), std::vector<std::string>{"prefs.json"});
  }
}

TEST(PrefStore, InMemorySharedStoreStartsEmptyKeepsValuesAndWritesNothing) {
  TempFolder tmp;
  const std::string file = tmp / "prefs.json";
  WriteBytes(file, R"({"level": 9})");
  SetPrefsFile(file);
  PrefStore& prefs = Prefs();
  EXPECT_EQ(prefs.GetInt("level"), 9);
  UsePrefsInMemory();
  EXPECT_EQ(&Prefs(), &prefs);
  // An empty File() marks a store without a file. The 9 loaded before must be gone, since
  // switching to memory starts empty and does not keep the old values.
  EXPECT_EQ(prefs.File(), "");
  EXPECT_FALSE(prefs.HasKey("level"));
  testing::internal::CaptureStderr();
  prefs.SetInt("level", 3);
  prefs.SetInt("level", 4);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(prefs.GetInt("level"), 4);
  EXPECT_EQ(ReadBytes(file), R"({"level": 9})");
  EXPECT_EQ(Names(tmp.Path()), std::vector<std::string>{"prefs.json"});
  // The shared store outlives this test, so it is pointed back at a scratch file for the tests
  // that run after it.
  SetPrefsFile(::testing::TempDir() + "railshot_test_prefs.json");
}

// --- Settings ---

TEST(Settings, MissingFileGivesDefaultsWithoutWritingAnything) {
  TempFolder tmp;
  testing::internal::CaptureStderr();
  Settings settings(tmp / "settings.json");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(settings.AnalyticsEnabled());
  EXPECT_TRUE(Names(tmp.Path()).empty());
}

TEST(Settings, ChoiceSurvivesReopeningAndUnknownKeysAreKeptInOrder) {
  TempFolder tmp;
  const std::string file = tmp / "settings.json";
  // The known key stands between two unknown ones, so a save that moved it to either end would
  // show up in the key order below.
  WriteBytes(file, R"({"zoom": [1, 2], "analyticsEnabled": true, "accent": "blue"})");
  {
    Settings settings(file);
    EXPECT_TRUE(settings.AnalyticsEnabled());
    settings.SetAnalyticsEnabled(false);
    EXPECT_FALSE(settings.AnalyticsEnabled());
  }
  const Json saved = ParseFile(file);
  std::vector<std::string> keys;
  for (const auto& [key, value] : saved.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"zoom", "analyticsEnabled", "accent"}));
  EXPECT_EQ(saved["zoom"], Json::parse("[1, 2]"));
  EXPECT_EQ(Settings(file).AnalyticsEnabled(), false);
  EXPECT_EQ(Names(tmp.Path()), std::vector<std::string>{"settings.json"});
}

TEST(Settings, DamagedFileIsReportedOnceKeptAsideAndGivesDefaults) {
  struct Case {
    const char* label;
    std::string bytes;
  };
  // As with the preferences, "[false]" is valid JSON but no object, and so counts as damage.
  for (const Case& c : {Case{"empty", ""}, Case{"garbage", "analytics=no"},
                        Case{"truncated", R"({"analyticsEnabled": fal)"}, Case{"array", "[false]"}}) {
    SCOPED_TRACE(c.label);
    TempFolder tmp;
    const std::string file = tmp / "settings.json";
    WriteBytes(file, c.bytes);
    testing::internal::CaptureStderr();
    Settings settings(file);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(settings.AnalyticsEnabled());
    EXPECT_EQ(Lines(err), 1) << err;
    EXPECT_NE(err.find(file), std::string::npos) << err;
    EXPECT_EQ(ReadBytes(file + ".corrupt"), c.bytes);

    settings.SetAnalyticsEnabled(false);
    EXPECT_TRUE(settings.Flush());
    EXPECT_EQ(ParseFile(file), Json({{"analyticsEnabled", false}}));
  }
}

TEST(Settings, UnwritableFileKeepsTheChoiceInMemory) {
  TempFolder tmp;
  WriteBytes(tmp / "blocker", "x");
  testing::internal::CaptureStderr();
  Settings settings(tmp / "blocker/settings.json");
  settings.SetAnalyticsEnabled(false);
  settings.SetAnalyticsEnabled(false);
  EXPECT_FALSE(settings.Flush());
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(Lines(err), 1) << err;
  EXPECT_FALSE(settings.AnalyticsEnabled());
}

TEST(Settings, SharedSettingsReloadWhenRepointed) {
  TempFolder tmp;
  const std::string off = tmp / "off.json";
  WriteBytes(off, R"({"analyticsEnabled": false})");
  // This file does not exist, so the first read gives the default, true. After the repointing the
  // same object must give the false stored in off.json.
  SetSettingsFile(tmp / "fresh.json");
  Settings& settings = AppSettings();
  EXPECT_TRUE(settings.AnalyticsEnabled());
  SetSettingsFile(off);
  EXPECT_EQ(&AppSettings(), &settings);
  EXPECT_EQ(settings.File(), off);
  EXPECT_FALSE(settings.AnalyticsEnabled());
  SetSettingsFile(::testing::TempDir() + "railshot_test_settings.json");
}

TEST(Settings, ASettingOfTheWrongTypeIsReportedOnceAndReadsAsItsDefaultWhileTheFileIsKept) {
  // Not even 0 or null is converted to a boolean. Each of the four reads as the default, true,
  // which also tells them apart from a silent conversion to false.
  for (const char* value : {R"("no")", "0", "null", "[false]"}) {
    SCOPED_TRACE(value);
    TempFolder tmp;
    const std::string file = tmp / "settings.json";
    const std::string bytes = std::string(R"({"zoom": 2, "analyticsEnabled": )") + value + "}";
    WriteBytes(file, bytes);
    testing::internal::CaptureStderr();
    Settings settings(file);
    EXPECT_TRUE(settings.AnalyticsEnabled());
    EXPECT_TRUE(settings.AnalyticsEnabled());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Lines(err), 1) << err;
    EXPECT_NE(err.find(file), std::string::npos) << err;
    EXPECT_NE(err.find("analyticsEnabled"), std::string::npos) << err;
    EXPECT_EQ(ReadBytes(file), bytes);
    EXPECT_EQ(Names(tmp.Path()), std::vector<std::string>{"settings.json"});

    settings.SetAnalyticsEnabled(false);
    EXPECT_TRUE(settings.Flush());
    // Setting the value replaces the odd one in place, while zoom, which the settings do not know,
    // is written back unchanged.
    EXPECT_EQ(ParseFile(file), Json({{"zoom", 2}, {"analyticsEnabled", false}}));
  }
}

TEST(Settings, InMemorySharedSettingsStartFromTheDefaultsAndWriteNothing) {
  TempFolder tmp;
  const std::string off = tmp / "off.json";
  WriteBytes(off, R"({"analyticsEnabled": false})");
  SetSettingsFile(off);
  Settings& settings = AppSettings();
  EXPECT_FALSE(settings.AnalyticsEnabled());
  UseSettingsInMemory();
  EXPECT_EQ(&AppSettings(), &settings);
  EXPECT_EQ(settings.File(), "");
  // The file just loaded said false, so true here shows that switching to memory returns to the
  // default and does not carry the loaded choice along.
  EXPECT_TRUE(settings.AnalyticsEnabled());
  settings.SetAnalyticsEnabled(false);
  EXPECT_FALSE(settings.AnalyticsEnabled());
  EXPECT_EQ(ReadBytes(off), R"({"analyticsEnabled": false})");
  SetSettingsFile(::testing::TempDir() + "railshot_test_settings.json");
}

}  // namespace
}  // namespace engine
