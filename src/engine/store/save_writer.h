// The background writer of the player's files: saves replace their file off the frame's thread, the newest
// text for a file wins, and whoever needs a file on disk waits for it. How a file is replaced is
// AtomicWriteFile's.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace engine {

/// What became of the writes queued by one store; shared between the store and the writer thread.
class SaveOutcome {
 public:
  /// `what` ("preferences", "settings") is how the failure message names the store's values.
  explicit SaveOutcome(std::string what) : what_(std::move(what)) {}

  /// Records one write's result; the first failure after a success prints one line on standard error.
  void Record(const std::string& path, bool ok, const std::string& error);
  /// Why the latest write failed; empty when it succeeded (or none has run).
  std::string LastError() const;
  /// Writes that have failed so far.
  uint64_t Failures() const;

 private:
  mutable std::mutex mutex_;
  std::string what_;
  std::string lastError_;
  uint64_t failures_ = 0;
  bool reported_ = false;
};

/// Queues `text` to replace the file at `path` (through AtomicWriteFile) on the writer thread, started on
/// first use. A text queued for the same path that has not started yet is replaced: only the newest lands.
/// `outcome` hears the result.
void QueueSave(const std::string& path, std::string text, std::shared_ptr<SaveOutcome> outcome);
/// The same, taking `text` by swapping it with a buffer of an earlier save's, which `text` holds afterwards
/// (empty, with room): a store that saves over and over from one buffer allocates nothing once the file is
/// prepared.
void QueueSaveSwapping(const std::string& path, std::string& text, std::shared_ptr<SaveOutcome> outcome);

/// Starts the writer and makes room for saves of `path`, so that the first save in play neither makes a
/// thread nor allocates.
void PrepareSaves(const std::string& path);

/// Waits until every save queued for `path` before this call has landed on disk or failed.
void FlushSave(const std::string& path);

/// Waits until every save queued before this call has landed on disk or failed (the program's exit).
void FlushSaves();

}  // namespace engine
