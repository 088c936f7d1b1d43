// Safe whole-file reads and checked outputs for the files a run names.
#include "engine/core/file_io.h"

#include <fcntl.h>
#include <fmt/core.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

namespace engine {

// Reads whole files into memory under a byte cap and writes outputs through a buffered C stream.
// On both paths the file type is taken from the opened descriptor, since the name alone can change
// meaning between two calls. OpenOutput yields a raw descriptor, which OutputFile wraps in a
// stream and then owns. A failed write, flush or close latches failed_ with its reason until the
// next Open or move assignment, so a caller may write many times and check only Close.
std::string ErrnoText(int err) { return std::error_code(err, std::generic_category()).message(); }

namespace {

std::string CapText(std::size_t cap) {
  // Uses the largest unit that divides the cap exactly, so nothing is rounded: 64u << 20 gives "64
  // MiB", while 1536 gives "1536 bytes".
  if (cap % (1u << 20) == 0) return fmt::format("{} MiB", cap >> 20);
  if (cap % (1u << 10) == 0) return fmt::format("{} KiB", cap >> 10);
  return fmt::format("{} bytes", cap);
}

}  // namespace

FileRead ReadRegularFile(const std::string& path, std::size_t cap) {
  FileRead result;
  // O_NONBLOCK keeps a named pipe with no writer from hanging the open; the type check below refuses it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    const int err = errno;
    // ENOTDIR means a parent in the path is not a folder, so no file can exist there either.
    if (err == ENOENT || err == ENOTDIR) {
      result.status = FileRead::Status::kMissing;
      result.error = "no such file";
    } else {
      result.status = FileRead::Status::kUnreadable;
      result.error = ErrnoText(err);
    }
    return result;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    result.status = FileRead::Status::kUnreadable;
    result.error = ErrnoText(errno);
    ::close(fd);
    return result;
  }
  result.device = static_cast<std::uint64_t>(st.st_dev);
  result.inode = static_cast<std::uint64_t>(st.st_ino);
  if (!S_ISREG(st.st_mode)) {
    result.status = FileRead::Status::kNotRegular;
    result.error = S_ISDIR(st.st_mode) ? "a folder, not a file" : "not a regular file";
    ::close(fd);
    return result;
  }
  if (static_cast<unsigned long long>(st.st_size) > cap) {
    result.status = FileRead::Status::kTooLarge;
    result.error = "larger than " + CapText(cap);
    ::close(fd);
    return result;
  }
  // The size can change while reading (a file still being written): the cap holds on what is read.
  std::string text;
  // The size check above bounds this reservation by cap.
  text.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof(buffer));
    if (n == 0) break;
    if (n < 0) {
      // A signal arrived before any data was transferred, so retrying loses nothing.
      if (errno == EINTR) continue;
      result.status = FileRead::Status::kUnreadable;
      result.error = ErrnoText(errno);
      ::close(fd);
      return result;
    }
    // Tested before appending, so text never outgrows cap: with a cap of 10 and 8 bytes held, a
    // chunk of 3 is refused. The partial text is dropped, as result.text is only filled on
    // success.
    if (text.size() + static_cast<std::size_t>(n) > cap) {
      result.status = FileRead::Status::kTooLarge;
      result.error = "larger than " + CapText(cap);
      ::close(fd);
      return result;
    }
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  result.status = FileRead::Status::kOk;
  result.text = std::move(text);
  return result;
}

OutputOpen OpenOutput(const std::string& path, bool append, unsigned mode) {
  OutputOpen result;
  const auto refuse = [&](const struct stat& st) {
    result.notRegular = true;
    result.error = S_ISDIR(st.st_mode) ? "a folder, not a file" : "not a regular file";
    return result;
  };
  // Never follow the name into a pipe or device: an existing path must be a regular file.
  struct stat st {};
  // A failing stat falls through on purpose: a missing file is created by the open, which also
  // reports other errors.
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return refuse(st);
  const int flags = O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (append ? O_APPEND : O_TRUNC);
  // An append may want to look at what the file ends with, so it asks to read as well where it may.
  int fd = ::open(path.c_str(), flags | (append ? O_RDWR : O_WRONLY), static_cast<mode_t>(mode));
  // A file that may be written but not read refuses O_RDWR, so the append settles for write-only.
  if (fd < 0 && append && errno == EACCES)
    fd = ::open(path.c_str(), flags | O_WRONLY, static_cast<mode_t>(mode));
  if (fd < 0) {
    const int err = errno;
    // A pipe that appeared after the check, with nobody reading it.
    if (err == ENXIO || err == EISDIR) {
      result.notRegular = true;
      result.error = "not a regular file";
    } else {
      result.error = ErrnoText(err);
    }
    return result;
  }
  // The name may have been swapped between the check and the open.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return refuse(st);
  }
  // F_SETFL replaces the status flags as a whole, so they are read first and only O_NONBLOCK is
  // cleared; O_APPEND survives.
  const int status = ::fcntl(fd, F_GETFL);
  if (status >= 0) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
  result.fd = fd;
  return result;
}

// Nulling the source's stream leaves its destructor nothing to close.
OutputFile::OutputFile(OutputFile&& other) noexcept
    : file_(std::exchange(other.file_, nullptr)),
      owned_(other.owned_),
      failed_(other.failed_),
      path_(std::move(other.path_)),
      error_(std::move(other.error_)) {}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    Close();
    file_ = std::exchange(other.file_, nullptr);
    owned_ = other.owned_;
    failed_ = other.failed_;
    path_ = std::move(other.path_);
    error_ = std::move(other.error_);
  }
  return *this;
}

OutputFile::~OutputFile() { Close(); }

bool OutputFile::Open(const std::string& path, std::string& error) {
  // Must precede the resets below, because closing the previous stream can itself set failed_ and
  // error_.
  Close();
  path_ = path;
  failed_ = false;
  error_.clear();
  if (path == "-") {
    file_ = stdout;
    // Close flushes standard output but leaves it open for the rest of the process.
    owned_ = false;
    return true;
  }
  const OutputOpen opened = OpenOutput(path, false);
  if (opened.fd < 0) {
    error = fmt::format("{}: {}", path, opened.error);
    return false;
  }
  file_ = ::fdopen(opened.fd, "w");
  if (file_ == nullptr) {
    error = fmt::format("{}: {}", path, ErrnoText(errno));
    ::close(opened.fd);
    return false;
  }
  owned_ = true;
  return true;
}

bool OutputFile::Write(const std::string& text) {
  if (file_ == nullptr || failed_) return false;
  if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) {
    failed_ = true;
    error_ = fmt::format("{}: {}", path_ == "-" ? "standard output" : path_, ErrnoText(errno));
  }
  return !failed_;
}

bool OutputFile::Flush() {
  if (file_ == nullptr || failed_) return false;
  if (std::fflush(file_) != 0) {
    failed_ = true;
    error_ = fmt::format("{}: {}", path_ == "-" ? "standard output" : path_, ErrnoText(errno));
  }
  return !failed_;
}

bool OutputFile::Close() {
  // With nothing open, this repeats the earlier outcome, so a second Close is harmless.
  if (file_ == nullptr) return !failed_;
  if (std::fflush(file_) != 0 && !failed_) {
    failed_ = true;
    error_ = fmt::format("{}: {}", path_ == "-" ? "standard output" : path_, ErrnoText(errno));
  }
  // failed_ is tested last so that an owned stream is closed even after an earlier failure, while
  // the first reason is kept.
  if (owned_ && std::fclose(file_) != 0 && !failed_) {
    failed_ = true;
    error_ = fmt::format("{}: {}", path_, ErrnoText(errno));
  }
  file_ = nullptr;
  owned_ = false;
  return !failed_;
}

}  // namespace engine
