// The data folder's location and the file operations every store shares: atomic replace, forgiving read,
// setting damaged files aside. Which values a store accepts is checked by the store itself.
#include "engine/store/data_dir.h"

#include <fcntl.h>
#include <fmt/core.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

namespace engine {
namespace {

namespace fs = std::filesystem;

std::string ErrnoText(int err) { return std::error_code(err, std::generic_category()).message(); }

std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string HomeDir() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return WithoutTrailingSlashes(home);
  // Launched without HOME (some service managers do that): the account's entry still knows it.
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr && found->pw_dir[0] == '/') {
    return WithoutTrailingSlashes(found->pw_dir);
  }
  return ".";
}

std::string ParentDir(const std::string& path) { return fs::path(path).parent_path().string(); }

bool EnsureDir(const std::string& dir, std::string& error) {
  if (dir.empty()) {
    error = "no folder named";
    return false;
  }
  std::error_code ec;
  fs::create_directories(dir, ec);
  std::error_code statEc;
  if (fs::is_directory(dir, statEc)) return true;
  error = fmt::format("cannot create folder {}: {}", dir, ec ? ec.message() : "not a folder");
  return false;
}

bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// A rename is only durable once the folder entry itself reaches the disk.
void SyncDir(const std::string& dir) {
  const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 || errno != ENOENT;
}

}  // namespace

std::string UserDataDir() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // A relative XDG_DATA_HOME is invalid by the XDG rules and would move with the working folder.
  if (xdg != nullptr && xdg[0] == '/') return WithoutTrailingSlashes(xdg) + "/railshot";
  return HomeDir() + "/.local/share/railshot";
}

bool EnsureDir(const std::string& dir) {
  std::string error;
  return EnsureDir(dir, error);
}

bool AtomicWriteFile(const std::string& path, const std::string& text, std::string& error) {
  const std::string dir = ParentDir(path);
  if (!dir.empty() && !EnsureDir(dir, error)) return false;

  std::string temp = path + ".tmp-XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    error = fmt::format("cannot create {}: {}", temp, ErrnoText(errno));
    return false;
  }
  const auto fail = [&](const char* step, int err) {
    error = fmt::format("cannot {} {}: {}", step, temp, ErrnoText(err));
    ::unlink(temp.c_str());
    return false;
  };
  if (!WriteAll(fd, text)) {
    const int err = errno;
    ::close(fd);
    return fail("write", err);
  }
  if (::fsync(fd) != 0) {
    const int err = errno;
    ::close(fd);
    return fail("flush", err);
  }
  if (::close(fd) != 0) return fail("close", errno);
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    error = fmt::format("cannot replace {}: {}", path, ErrnoText(err));
    return false;
  }
  SyncDir(dir);
  return true;
}

JsonFileRead ReadJsonObjectFile(const std::string& path) {
  JsonFileRead result;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // A path under a regular file cannot hold a file either: nothing there to read or set aside.
    if (errno == ENOENT || errno == ENOTDIR) return result;
    result.state = JsonFileRead::State::kDamaged;
    result.error = fmt::format("cannot open: {}", ErrnoText(errno));
    return result;
  }
  std::string text;
  char buffer[8192];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof(buffer));
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      result.state = JsonFileRead::State::kDamaged;
      result.error = fmt::format("cannot read: {}", ErrnoText(errno));
      ::close(fd);
      return result;
    }
    text.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);

  result.state = JsonFileRead::State::kDamaged;
  if (text.find_first_not_of(" \t\r\n") == std::string::npos) {
    result.error = "the file is empty";
    return result;
  }
  Json parsed;
  try {
    parsed = Json::parse(text);
  } catch (const Json::parse_error& e) {
    result.error = fmt::format("not valid JSON near byte {}", e.byte);
    return result;
  } catch (const Json::exception&) {
    result.error = "not valid JSON";
    return result;
  }
  if (!parsed.is_object()) {
    result.error = fmt::format("holds a JSON {} instead of an object", parsed.type_name());
    return result;
  }
  result.state = JsonFileRead::State::kLoaded;
  result.object = std::move(parsed);
  return result;
}

std::optional<std::string> SetAsideDamagedFile(const std::string& path, const std::string& what,
                                               const std::string& reason) {
  // The first damaged copy is usually the one worth recovering, so later ones take the next free name.
  constexpr int kMaxBackups = 100;
  std::string backup;
  for (int i = 0; i < kMaxBackups; ++i) {
    std::string name = i == 0 ? path + ".corrupt" : fmt::format("{}.corrupt.{}", path, i);
    if (!Exists(name)) {
      backup = std::move(name);
      break;
    }
  }
  std::string problem;
  if (backup.empty()) {
    problem = fmt::format("{} backups are already kept", kMaxBackups);
  } else if (::rename(path.c_str(), backup.c_str()) != 0) {
    problem = ErrnoText(errno);
  }
  if (problem.empty()) {
    fmt::print(stderr, "railshot: {} file {} is damaged ({}); kept it as {} and started afresh\n", what, path,
               reason, backup);
    return backup;
  }
  fmt::print(stderr, "railshot: {} file {} is damaged ({}); could not keep a copy ({}), started afresh\n",
             what, path, reason, problem);
  return std::nullopt;
}

Json StoreFile::Load(const Check& check) const {
  JsonFileRead read = ReadJsonObjectFile(path_);
  if (read.state == JsonFileRead::State::kMissing) return Json::object();
  if (read.state == JsonFileRead::State::kLoaded) {
    std::string rejected = check ? check(read.object) : std::string();
    if (rejected.empty()) return std::move(read.object);
    read.error = std::move(rejected);
  }
  SetAsideDamagedFile(path_, what_, read.error);
  return Json::object();
}

bool StoreFile::Save(const Json& object) {
  std::string error;
  // Keys come from game code; a stray byte that is not UTF-8 must not make the save throw.
  const std::string text = object.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
  if (AtomicWriteFile(path_, text, error)) {
    failureReported_ = false;
    return true;
  }
  if (!failureReported_) {
    fmt::print(stderr, "railshot: could not save {} to {} ({}); keeping them in memory\n", what_, path_,
               error);
    failureReported_ = true;
  }
  return false;
}

}  // namespace engine
