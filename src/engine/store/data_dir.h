// Where the game keeps the player's files, and the safe ways to write, read and set aside files there.
// What each file holds and which values it accepts is the business of the store that owns it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "engine/core/json.h"
#include "engine/store/save_writer.h"

namespace engine {

/// The user's data folder: `$XDG_DATA_HOME/railshot` when that is set and absolute, else
/// `$HOME/.local/share/railshot`; only names it, EnsureDir creates it.
std::string UserDataDir();

/// Creates `dir` and any missing parents; true when it is a folder afterwards.
bool EnsureDir(const std::string& dir);

/// What `path` leads to once symbolic links in its last part are followed (a dangling link gives the
/// missing target); nothing when the links loop or cannot be read.
std::optional<std::string> FollowLinks(const std::string& path);

/// Replaces the file `path` leads to (through symbolic links) with `text` in one step: a temporary beside
/// it named after this process, fsync, rename; creates the folder first and refuses to replace anything but
/// a regular file. On failure the old file is untouched, no temporary is left and `error` says why.
bool AtomicWriteFile(const std::string& path, const std::string& text, std::string& error);

/// Removes the temporaries AtomicWriteFile left beside `path` when the writer was killed: those whose
/// process no longer runs, and unnamed ones (from before they carried one) untouched for an hour.
void RemoveStaleTemporaries(const std::string& path);

/// The outcome of reading a file that should hold one JSON object.
struct JsonFileRead {
  enum class State {
    kMissing,   ///< No file there: a first run, nothing to report.
    kLoaded,    ///< `object` holds the file's object.
    kDamaged,   ///< A regular file was read whole but is not one JSON object; `error` says why.
    kUnusable,  ///< Not a regular file, too large or unreadable: possibly intact, never to be touched.
  };
  State state = State::kMissing;
  Json object = Json::object();
  std::string error;
  /// The file that was read, for SetAsideDamagedFile.
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
};

/// Reads `path` (a regular file of at most kStoreFileCap bytes) and parses it as one JSON object; never
/// throws and never blocks.
JsonFileRead ReadJsonObjectFile(const std::string& path);

/// Where SetAsideDamagedFile put a damaged file, or why it could not.
struct SetAside {
  std::optional<std::string> backup;  ///< The backup's name when the file was moved.
  std::string problem;                ///< Why it was not moved, otherwise.
};

/// Moves the damaged file that `read` saw at `path` (the target, through symbolic links) to the first free
/// name of `.corrupt`, `.corrupt.1` ... `.corrupt.99` beside it, so earlier backups are never replaced;
/// anything else now at the path (another file, a folder, a device) is left alone.
SetAside SetAsideDamagedFile(const std::string& path, const JsonFileRead& read);

/// One store's JSON object file: loads it forgivingly and saves it atomically off the caller's thread,
/// reporting problems once. Without a path it keeps everything in memory (a trial run); so does a file that
/// could not be used. Destroying the store waits for its pending save.
class StoreFile {
 public:
  /// Names the file ("" for none); `what` ("preferences", "settings") is how messages refer to it.
  StoreFile(std::string path, std::string what);
  ~StoreFile();
  StoreFile(StoreFile&& other) noexcept;
  StoreFile& operator=(StoreFile&& other) noexcept;
  StoreFile(const StoreFile&) = delete;
  StoreFile& operator=(const StoreFile&) = delete;

  /// The file's object. A missing file reads as empty; a damaged one is set aside and reads as empty; one
  /// that is not a regular file, too large or unreadable reads as empty and is never written afterwards.
  /// Anything but a missing file is reported on one line. First waits for this process's pending saves of
  /// the file and removes stale temporaries of earlier ones.
  Json Load();
  /// Queues `object` to be written atomically by the save writer and returns at once; true without writing
  /// when there is no file, false when the file is left alone. A write that fails is reported by the writer
  /// (the first failure after a success prints one line, the rest are quiet) and by Flush.
  bool Save(const Json& object);
  /// Waits until the saves queued so far have landed; false when the latest one failed (LastError says why)
  /// or the file is left alone.
  bool Flush();
  /// Why the latest save failed, once it has run; empty when it succeeded.
  std::string LastError() const { return outcome_ ? outcome_->LastError() : std::string(); }

  /// Prints one line about this store's file, prefixed with "railshot: " and the file's name.
  void Report(const std::string& problem) const;

  /// The file this store owns ("" when it keeps its values in memory only).
  const std::string& Path() const { return path_; }
  /// False when values go nowhere but memory: no file, or one left alone because it could not be used.
  bool Writes() const { return !path_.empty() && !leftAlone_; }

 private:
  std::string path_;
  std::string what_;
  bool leftAlone_ = false;
  std::shared_ptr<SaveOutcome> outcome_;
  struct Text;  // the buffer a save's text is made in, handed to the writer by swapping
  std::unique_ptr<Text> text_;
};

}  // namespace engine
