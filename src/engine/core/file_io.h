// Reading and writing the files a run names, safely: only regular files are read, never past a size cap and
// never blocking on a pipe or device; outputs are standard output ("-"), a regular file or a new file.
// What a file holds is the business of whoever reads it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace engine {

/// Caps on what one read may take: scenes, templates, input scripts and recordings; preferences and settings.
inline constexpr std::size_t kAssetFileCap = 64u << 20;
inline constexpr std::size_t kStoreFileCap = 1u << 20;

/// The outcome of reading one file whole.
struct FileRead {
  enum class Status {
    kOk,          ///< `text` holds the whole file.
    kMissing,     ///< Nothing at the path (or a path under a regular file).
    kNotRegular,  ///< A folder, pipe, device or socket: never read, never touched.
    kTooLarge,    ///< Larger than the cap: not read.
    kUnreadable,  ///< Permission denied, an I/O error: the file may be intact, leave it alone.
  };
  Status status = Status::kMissing;
  std::string text;
  /// A short reason for anything but kOk ("not a regular file", "larger than 64 MiB", "Permission denied").
  std::string error;
  /// Which file was opened (set once it was, whatever came of the read), so a later step can tell whether
  /// the name still names it.
  std::uint64_t device = 0;
  std::uint64_t inode = 0;

  bool Ok() const { return status == Status::kOk; }
};

/// Reads `path` whole: opened without blocking, refused unless it is a regular file of at most `cap` bytes.
FileRead ReadRegularFile(const std::string& path, std::size_t cap);

/// A descriptor opened by OpenOutput, or why there is none.
struct OutputOpen {
  int fd = -1;              ///< -1 when refused or failed; the caller closes it otherwise.
  bool notRegular = false;  ///< The path names a folder, pipe, device or socket: it was never written.
  std::string error;        ///< Why there is no descriptor ("not a regular file", "Permission denied").
};

/// Opens `path` for writing, appending or else truncating, without blocking on a pipe: only an existing
/// regular file or a new one (created with `mode`); the descriptor is blocking again once open. An append's
/// descriptor also reads when the file's permissions allow it.
OutputOpen OpenOutput(const std::string& path, bool append, unsigned mode = 0644);

/// An output a run writes to: standard output for "-", else a regular file (truncated) or a new one.
class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&& other) noexcept;
  ~OutputFile();

  /// Opens `path`; false with `error` set when it names something other than a regular file, or cannot be
  /// opened for writing.
  bool Open(const std::string& path, std::string& error);
  /// Appends `text`; false once any write has failed (the first failure's reason stays in Error()).
  bool Write(const std::string& text);
  /// Hands what is buffered to the system, so that a reader can follow a live file; false once any write
  /// has failed.
  bool Flush();
  /// Flushes what is buffered; false when a write ever failed (a full disk shows here at the latest).
  bool Close();

  bool IsOpen() const { return file_ != nullptr; }
  const std::string& Error() const { return error_; }
  const std::string& Path() const { return path_; }

 private:
  std::FILE* file_ = nullptr;
  bool owned_ = false;
  bool failed_ = false;
  std::string path_;
  std::string error_;
};

/// The text of an errno value ("Permission denied").
std::string ErrnoText(int err);

}  // namespace engine
