// Tests of the data folder, the integer preference store and the settings file: damaged and unwritable
// files, atomic replacement, round trips and the shared instances. Every file lives in a fresh temp folder.
#include "engine/store/pref_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/store/data_dir.h"
#include "engine/store/settings.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

/// A fresh folder under the test temp folder, removed with everything in it afterwards.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = ::testing::TempDir() + "railshot_store_XXXXXX";
    const char* made = ::mkdtemp(pattern.data());
    EXPECT_NE(made, nullptr);
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ec;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

Json ParseFile(const std::string& path) { return Json::parse(ReadBytes(path)); }

long Lines(const std::string& text) { return std::count(text.begin(), text.end(), '\n'); }

/// Sets or clears environment variables for one test and puts them back afterwards.
class EnvOverride {
 public:
  EnvOverride(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~EnvOverride() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  EnvOverride(const EnvOverride&) = delete;
  EnvOverride& operator=(const EnvOverride&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// --- The data folder ---

TEST(DataDir, FollowsXdgDataHomeOnlyWhenAbsolute) {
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

TEST(DataDir, EnsureDirCreatesParentsAndFailsUnderARegularFile) {
  TempFolder tmp;
  EXPECT_TRUE(EnsureDir(tmp / "a/b/c"));
  EXPECT_TRUE(fs::is_directory(tmp / "a/b/c"));
  EXPECT_TRUE(EnsureDir(tmp / "a/b/c"));  // already there

  WriteBytes(tmp / "plain", "x");
  EXPECT_FALSE(EnsureDir(tmp / "plain"));
  EXPECT_FALSE(EnsureDir(tmp / "plain/sub"));
  EXPECT_FALSE(EnsureDir(""));
}

TEST(DataDir, AtomicWriteReplacesTheFileAndLeavesNoTemporary) {
  TempFolder tmp;
  const std::string file = tmp / "deep/er/data.json";
  std::string error;
  ASSERT_TRUE(AtomicWriteFile(file, "first", error)) << error;
  ASSERT_TRUE(AtomicWriteFile(file, "second", error)) << error;
  EXPECT_EQ(ReadBytes(file), "second");
  EXPECT_EQ(Names(tmp / "deep/er"), std::vector<std::string>{"data.json"});
}

TEST(DataDir, FailedAtomicWriteKeepsTheOldEntryAndLeavesNoTemporary) {
  TempFolder tmp;
  // A non-empty folder where the file should be: the final rename fails after the data was written.
  EnsureDir(tmp / "taken");
  WriteBytes(tmp / "taken/inside", "keep me");
  std::string error;
  EXPECT_FALSE(AtomicWriteFile(tmp / "taken", "new", error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(Names(tmp.Path()), std::vector<std::string>{"taken"});
  EXPECT_EQ(ReadBytes(tmp / "taken/inside"), "keep me");

  WriteBytes(tmp / "plain", "x");
  error.clear();
  EXPECT_FALSE(AtomicWriteFile(tmp / "plain/file.json", "new", error));
  EXPECT_NE(error.find("plain"), std::string::npos) << error;
}

// --- The preference store ---

TEST(PrefStore, DamagedFileIsReportedOnceKeptAsideReadAsEmptyAndRepairedByTheNextWrite) {
  struct Case {
    const char* label;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"empty", ""},
      {"only blanks", "  \n\t"},
      {"garbage bytes", std::string("\x00\xff\xfe garbage \x01\x7f", 14)},
      {"truncated JSON", R"({"level": 3, "score)"},
      {"string value", R"({"level": "three"})"},
      {"huge number", R"({"level": 99999999999})"},
      {"huge negative number", R"({"level": -99999999999})"},
      {"just above int range", R"({"level": 2147483648})"},
      {"fraction", R"({"level": 2.5})"},
      {"boolean", R"({"level": true})"},
      {"null", R"({"level": null})"},
      {"nested object", R"({"level": {"n": 1}})"},
      {"one bad value among good ones", R"({"coins": 5, "level": "x"})"},
      {"array instead of an object", "[1, 2, 3]"},
      {"bare number", "7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempFolder tmp;
    const std::string file = tmp / "prefs.json";
    WriteBytes(file, c.bytes);

    testing::internal::CaptureStderr();
    PrefStore store(file);
    const std::string loadErr = testing::internal::GetCapturedStderr();
    EXPECT_EQ(store.GetInt("level"), 0);
    EXPECT_FALSE(store.HasKey("level"));
    EXPECT_FALSE(store.HasKey("coins"));
    EXPECT_EQ(Lines(loadErr), 1) << loadErr;
    EXPECT_NE(loadErr.find(file), std::string::npos) << loadErr;
    ASSERT_TRUE(fs::exists(file + ".corrupt"));
    EXPECT_EQ(ReadBytes(file + ".corrupt"), c.bytes);

    testing::internal::CaptureStderr();
    store.SetInt("level", 7);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    const Json saved = ParseFile(file);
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
  for (const std::string& bytes : damage) {
    WriteBytes(file, bytes);
    testing::internal::CaptureStderr();
    PrefStore store(file);
    testing::internal::GetCapturedStderr();
  }
  EXPECT_EQ(ReadBytes(file + ".corrupt"), "first");
  EXPECT_EQ(ReadBytes(file + ".corrupt.1"), "second");
  EXPECT_EQ(ReadBytes(file + ".corrupt.2"), "third");
  EXPECT_FALSE(fs::exists(file));
}

TEST(PrefStore, ValuesSurviveANewStoreOnTheSameFile) {
  TempFolder tmp;
  const std::string file = tmp / "prefs.json";
  struct Entry {
    const char* key;
    int value;
  };
  const std::vector<Entry> entries = {
      {"level", 3}, {"best", INT_MAX}, {"debt", INT_MIN}, {"zero", 0}, {"key with spaces/and \"quotes\"", -1},
  };
  {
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
    EXPECT_EQ(reopened.GetInt(e.key), std::string(e.key) == "level" ? 4 : e.value) << e.key;
  }
  EXPECT_FALSE(reopened.HasKey("missing"));
  EXPECT_EQ(reopened.GetInt("missing"), 0);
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
  EXPECT_EQ(ParseFile(file), Json::object());
  PrefStore reopened(file);
  EXPECT_FALSE(reopened.HasKey("coins"));
}

TEST(PrefStore, WritesLeaveNoTemporaryFileBehind) {
  TempFolder tmp;
  const std::string file = tmp / "prefs.json";
  PrefStore store(file);
  for (int i = 0; i < 20; ++i) store.SetInt("k" + std::to_string(i % 3), i);
  store.DeleteAll();
  store.SetInt("level", 1);
  EXPECT_EQ(Names(tmp.Path()), std::vector<std::string>{"prefs.json"});
}

TEST(PrefStore, MissingFileIsSilentAndCreatesItsFolderOnTheFirstWrite) {
  TempFolder tmp;
  const std::string file = tmp / "data/railshot/prefs.json";
  testing::internal::CaptureStderr();
  PrefStore store(file);
  EXPECT_EQ(store.GetInt("level"), 0);
  EXPECT_FALSE(fs::exists(file));
  store.SetInt("level", 2);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(ParseFile(file), Json({{"level", 2}}));
}

// Writes that cannot reach the disk are reported once and the values stay readable in memory.
void ExpectUnwritableStoreKeepsValues(const std::string& file) {
  testing::internal::CaptureStderr();
  PrefStore store(file);
  store.SetInt("level", 4);
  store.SetInt("level", 5);
  store.SetInt("coins", 2);
  store.DeleteAll();
  store.SetInt("level", 6);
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
  const std::string file = blocker + "/prefs.json";
  ExpectUnwritableStoreKeepsValues(file);

  // Once the folder can be written again, the next write saves everything held in memory.
  testing::internal::CaptureStderr();
  PrefStore store(file);
  store.SetInt("level", 3);
  fs::remove(blocker);
  store.SetInt("coins", 8);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(Lines(err), 1) << err;
  EXPECT_EQ(ParseFile(file), Json({{"coins", 8}, {"level", 3}}));
}

TEST(PrefStore, ReadOnlyFolderKeepsValuesInMemoryAndTheOldFileIntact) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes through folder permissions";
  TempFolder tmp;
  const std::string dir = tmp / "locked";
  ASSERT_TRUE(EnsureDir(dir));
  const std::string file = dir + "/prefs.json";
  WriteBytes(file, R"({"level": 1})");
  ASSERT_EQ(::chmod(dir.c_str(), 0500), 0);
  ExpectUnwritableStoreKeepsValues(file);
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
  EXPECT_EQ(ParseFile(first), Json({{"level", 2}}));

  SetPrefsFile(second);
  EXPECT_EQ(&Prefs(), &prefs);
  EXPECT_EQ(prefs.File(), second);
  EXPECT_EQ(prefs.GetInt("level"), 9);
  EXPECT_EQ(ParseFile(first), Json({{"level", 2}}));

  // Leave the shared store on a scratch path, never the player's real data folder.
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
  for (const Case& c :
       {Case{"empty", ""}, Case{"garbage", "analytics=no"}, Case{"truncated", R"({"analyticsEnabled": fal)"},
        Case{"wrong type", R"({"analyticsEnabled": "no"})"},
        Case{"number for a bool", R"({"analyticsEnabled": 0})"}, Case{"array", "[false]"}}) {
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
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(Lines(err), 1) << err;
  EXPECT_FALSE(settings.AnalyticsEnabled());
}

TEST(Settings, SharedSettingsReloadWhenRepointed) {
  TempFolder tmp;
  const std::string off = tmp / "off.json";
  WriteBytes(off, R"({"analyticsEnabled": false})");
  SetSettingsFile(tmp / "fresh.json");
  Settings& settings = AppSettings();
  EXPECT_TRUE(settings.AnalyticsEnabled());
  SetSettingsFile(off);
  EXPECT_EQ(&AppSettings(), &settings);
  EXPECT_EQ(settings.File(), off);
  EXPECT_FALSE(settings.AnalyticsEnabled());
  SetSettingsFile(::testing::TempDir() + "railshot_test_settings.json");
}

}  // namespace
}  // namespace engine
