// Where the game keeps the player's files, and the safe ways to write, read and set aside files there.
// What each file holds and which values it accepts is the business of the store that owns it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "engine/core/json.h"

namespace engine {

/// The user's data folder: `$XDG_DATA_HOME/railshot` when that is set and absolute, else
/// `$HOME/.local/share/railshot`; only names it, EnsureDir creates it.
std::string UserDataDir();

/// Creates `dir` and any missing parents; true when it is a folder afterwards.
bool EnsureDir(const std::string& dir);

/// Replaces `path` with `text` in one step (temporary file beside it, fsync, rename), creating its folder
/// first; on failure the old file is untouched, no temporary is left and `error` says why.
bool AtomicWriteFile(const std::string& path, const std::string& text, std::string& error);

/// The outcome of reading a file that should hold one JSON object.
struct JsonFileRead {
  enum class State {
    kMissing,  ///< No file there: a first run, nothing to report.
    kLoaded,   ///< `object` holds the file's object.
    kDamaged,  ///< The file is there but unreadable, not JSON, or not an object; `error` says which.
  };
  State state = State::kMissing;
  Json object = Json::object();
  std::string error;
};

/// Reads and parses `path` as one JSON object; never throws.
JsonFileRead ReadJsonObjectFile(const std::string& path);

/// Moves a damaged file to the first free name of `path.corrupt`, `path.corrupt.1` ... `path.corrupt.99`,
/// so earlier backups are never replaced, and prints one line on stderr naming the file, `what` it is and
/// `reason`; returns the backup's name, or nothing when the file could not be moved.
std::optional<std::string> SetAsideDamagedFile(const std::string& path, const std::string& what,
                                               const std::string& reason);

/// One store's JSON object file: loads it forgivingly and saves it atomically, reporting problems once.
class StoreFile {
 public:
  /// Says why `object` is not acceptable to the store, or "" when it is.
  using Check = std::function<std::string(const Json& object)>;

  /// Names the file; `what` ("preferences", "settings") is how messages refer to it.
  StoreFile(std::string path, std::string what) : path_(std::move(path)), what_(std::move(what)) {}

  /// The file's object; a missing file reads as empty, a damaged or rejected one is set aside, reported on
  /// one line and read as empty.
  Json Load(const Check& check) const;
  /// Writes `object` atomically; the first failure after a success prints one line, the rest are quiet.
  bool Save(const Json& object);

  /// The file this store owns.
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  std::string what_;
  bool failureReported_ = false;
};

}  // namespace engine
