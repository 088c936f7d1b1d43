// The integer preference store: string keys to integers in one JSON file, rewritten atomically after each
// write. Which keys exist and what they mean is the game's; damaged or unusable files never stop the game.
#pragma once

#include <set>
#include <string>
#include <string_view>

#include "engine/core/json.h"
#include "engine/store/data_dir.h"

namespace engine {

/// Keys to integers, kept in memory and mirrored to a file of the form {"key": 3, ...}. Keys whose values
/// are not integers (written by hand or by another version) are kept and written back as they are.
class PrefStore {
 public:
  /// Opens `file` ("" for a store in memory only); a missing one reads as empty, a damaged one is reported,
  /// kept aside and read as empty, one that cannot be used is reported and left alone.
  explicit PrefStore(std::string file);

  /// The value stored under `key`, 0 when there is none; a value that is not a whole number in int range
  /// reads as none and is reported the first time.
  int GetInt(std::string_view key) const;
  /// Stores `value` under `key` and queues the file's rewrite, which never waits for the disk; if the write
  /// fails the value is still kept in memory.
  void SetInt(std::string_view key, int value);
  /// True when `key` holds an integer (a value of another type reads as absent, as in GetInt).
  bool HasKey(std::string_view key) const;
  /// Forgets every key and rewrites the file as an empty object.
  void DeleteAll();
  /// Waits until the writes so far are on disk (they land off the caller's thread); false when the latest
  /// failed or the file is left alone.
  bool Flush() { return file_.Flush(); }

  /// The file this store reads and writes ("" when it keeps its values in memory only).
  const std::string& File() const { return file_.Path(); }
  /// False when values go nowhere but memory (no file, or one left alone).
  bool Writes() const { return file_.Writes(); }

 private:
  bool Lookup(std::string_view key, int& value) const;
  void Save();

  StoreFile file_;
  Json values_;
  mutable std::set<std::string, std::less<>> reported_;
};

/// The data folder's preference file: UserDataDir() + "/prefs.json".
std::string DefaultPrefsFile();

/// The game's shared store, opened on first use from the file set by SetPrefsFile (default
/// DefaultPrefsFile()).
PrefStore& Prefs();

/// Points the shared store at `file` ("" for the default); if it is already open it reloads from there, and
/// references from Prefs() stay valid.
void SetPrefsFile(std::string file);

/// Makes the shared store one without a file, starting empty: values live in memory until the program ends
/// or SetPrefsFile names a file. References from Prefs() stay valid.
void UsePrefsInMemory();

}  // namespace engine
