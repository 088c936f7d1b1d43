// The integer preference store: string keys to integers in one JSON file, rewritten atomically on each write.
// Which keys exist and what they mean is the game's; damaged or unwritable files never stop the game.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "engine/store/data_dir.h"

namespace engine {

/// Keys to integers, kept in memory and mirrored to a file of the form {"key": 3, ...}.
class PrefStore {
 public:
  /// Opens `file`; a missing one reads as empty, a damaged one is reported, kept aside and read as empty.
  explicit PrefStore(std::string file);

  /// The value stored under `key`, 0 when there is none.
  int GetInt(std::string_view key) const;
  /// Stores `value` under `key` and rewrites the file; if that fails the value is still kept in memory.
  void SetInt(std::string_view key, int value);
  /// True when `key` has been stored.
  bool HasKey(std::string_view key) const;
  /// Forgets every key and rewrites the file as an empty object.
  void DeleteAll();

  /// The file this store reads and writes.
  const std::string& File() const { return file_.Path(); }

 private:
  void Save();

  StoreFile file_;
  std::map<std::string, int, std::less<>> values_;
};

/// The data folder's preference file: UserDataDir() + "/prefs.json".
std::string DefaultPrefsFile();

/// The game's shared store, opened on first use from the file set by SetPrefsFile (default
/// DefaultPrefsFile()).
PrefStore& Prefs();

/// Points the shared store at `file` ("" for the default); if it is already open it reloads from there, and
/// references from Prefs() stay valid.
void SetPrefsFile(std::string file);

}  // namespace engine
