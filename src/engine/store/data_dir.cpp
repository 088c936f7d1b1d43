// The data folder's location and the file operations every store shares: atomic replace, forgiving read,
// setting damaged files aside, clearing killed writers' temporaries. Which values count is each store's.
#include "engine/store/data_dir.h"

#include <fcntl.h>
#include <fmt/core.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <vector>

#include "engine/core/file_io.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// An abandoned temporary without a writer's process id is only removed once no save can still be using it.
constexpr std::time_t kUnnamedTemporaryAge = std::time_t{60} * 60;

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

// Renames without ever replacing what is at `to`; false with errno EEXIST when something is there.
bool RenameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without the flag: the check and the rename are two steps there.
  if (Exists(to)) {
    errno = EEXIST;
    return false;
  }
  return ::rename(from.c_str(), to.c_str()) == 0;
}

bool AllOf(const std::string& text, bool (*accept)(char)) {
  for (char c : text) {
    if (!accept(c)) return false;
  }
  return !text.empty();
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsTempChar(char c) { return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// `rest` is what follows "NAME.tmp-": "PID-XXXXXX" from a writer that carried its process id, or the
// bare "XXXXXX" of older saves.
bool IsStaleTemporary(const std::string& rest, const struct stat& st) {
  const std::size_t dash = rest.find('-');
  if (dash == std::string::npos) {
    return rest.size() == 6 && AllOf(rest, IsTempChar) &&
           std::time(nullptr) - st.st_mtime > kUnnamedTemporaryAge;
  }
  const std::string pidText = rest.substr(0, dash);
  const std::string suffix = rest.substr(dash + 1);
  if (pidText.size() > 9 || !AllOf(pidText, IsDigit) || suffix.size() != 6 || !AllOf(suffix, IsTempChar)) {
    return false;
  }
  const pid_t pid = static_cast<pid_t>(std::stol(pidText));
  if (pid <= 0 || pid == ::getpid()) return false;
  // EPERM means the process runs under another user: still running.
  return ::kill(pid, 0) != 0 && errno == ESRCH;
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

std::optional<std::string> FollowLinks(const std::string& path) {
  // The kernel's own limit on links followed in one lookup.
  constexpr int kMaxLinks = 40;
  std::string current = path;
  for (int hops = 0; hops <= kMaxLinks; ++hops) {
    struct stat st {};
    // Nothing there (a new file, a dangling link's target) or an unreachable name: the caller's next step
    // meets the same fault and reports it with its own reason.
    if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    std::vector<char> buffer(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
    const ssize_t n = ::readlink(current.c_str(), buffer.data(), buffer.size());
    if (n < 0 || static_cast<std::size_t>(n) >= buffer.size()) return std::nullopt;
    const fs::path target(std::string(buffer.data(), static_cast<std::size_t>(n)));
    current = target.is_absolute() ? target.string() : (fs::path(current).parent_path() / target).string();
  }
  return std::nullopt;
}

bool AtomicWriteFile(const std::string& path, const std::string& text, std::string& error) {
  // Through a symbolic link the target is what gets replaced; the link stays.
  const std::optional<std::string> target = FollowLinks(path);
  if (!target) {
    error = fmt::format("cannot follow the symbolic links of {}", path);
    return false;
  }
  const std::string dir = ParentDir(*target);
  if (!dir.empty() && !EnsureDir(dir, error)) return false;

  struct stat old {};
  const bool replacing = ::lstat(target->c_str(), &old) == 0;
  // A rename would replace a device node or a pipe just as it replaces a file.
  if (replacing && !S_ISREG(old.st_mode)) {
    error = fmt::format("{} is {}", *target,
                        S_ISDIR(old.st_mode) ? "a folder, not a file" : "not a regular file");
    return false;
  }

  // The writer's process id in the name lets a later start tell a killed save's leftover from a live one.
  std::string temp = fmt::format("{}.tmp-{}-XXXXXX", *target, ::getpid());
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
  // The replacement keeps the owner (when root saves) and the permissions the player gave the file.
  if (replacing && (::fchown(fd, old.st_uid, old.st_gid) == 0 || errno == EPERM))
    ::fchmod(fd, old.st_mode & 0777);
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
  if (::rename(temp.c_str(), target->c_str()) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    error = fmt::format("cannot replace {}: {}", *target, ErrnoText(err));
    return false;
  }
  SyncDir(dir);
  return true;
}

void RemoveStaleTemporaries(const std::string& path) {
  const std::optional<std::string> target = FollowLinks(path);
  if (!target) return;
  const std::string dir = ParentDir(*target);
  const std::string prefix = fs::path(*target).filename().string() + ".tmp-";
  std::error_code ec;
  for (fs::directory_iterator it(dir.empty() ? "." : dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
    struct stat st {};
    const std::string full = it->path().string();
    // Only files that a save could have made: never a folder, a link or a device that happens to match.
    if (::lstat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (IsStaleTemporary(name.substr(prefix.size()), st)) ::unlink(full.c_str());
  }
}

JsonFileRead ReadJsonObjectFile(const std::string& path) {
  JsonFileRead result;
  FileRead file = ReadRegularFile(path, kStoreFileCap);
  result.device = file.device;
  result.inode = file.inode;
  switch (file.status) {
    case FileRead::Status::kMissing:
      return result;
    case FileRead::Status::kNotRegular:
    case FileRead::Status::kTooLarge:
    case FileRead::Status::kUnreadable:
      result.state = JsonFileRead::State::kUnusable;
      result.error = std::move(file.error);
      return result;
    case FileRead::Status::kOk:
      break;
  }

  result.state = JsonFileRead::State::kDamaged;
  if (file.text.find_first_not_of(" \t\r\n") == std::string::npos) {
    result.error = "the file is empty";
    return result;
  }
  Json parsed;
  try {
    parsed = Json::parse(file.text);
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

SetAside SetAsideDamagedFile(const std::string& path, const JsonFileRead& read) {
  SetAside result;
  const std::optional<std::string> target = FollowLinks(path);
  if (!target) {
    result.problem = "cannot follow its symbolic links";
    return result;
  }
  // Only the very file that was read and found damaged moves; whatever took its place stays where it is.
  struct stat st {};
  if (::lstat(target->c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
      static_cast<std::uint64_t>(st.st_dev) != read.device ||
      static_cast<std::uint64_t>(st.st_ino) != read.inode) {
    result.problem = "it changed after it was read";
    return result;
  }
  // The first damaged copy is usually the one worth recovering, so later ones take the next free name.
  constexpr int kMaxBackups = 100;
  for (int i = 0; i < kMaxBackups; ++i) {
    std::string name = i == 0 ? *target + ".corrupt" : fmt::format("{}.corrupt.{}", *target, i);
    if (RenameNoReplace(*target, name)) {
      result.backup = std::move(name);
      return result;
    }
    if (errno != EEXIST) {
      result.problem = ErrnoText(errno);
      return result;
    }
  }
  result.problem = fmt::format("{} backups are already kept", kMaxBackups);
  return result;
}

void StoreFile::Report(const std::string& problem) const {
  fmt::print(stderr, "railshot: {} file {} {}\n", what_, path_, problem);
}

// The parser library's serializer writes the object exactly as Json::dump() would, into a buffer kept from
// save to save; keys from game code with a stray byte that is not UTF-8 get it replaced rather than throw.
struct StoreFile::Text {
  Text()
      : serializer(std::make_shared<nlohmann::detail::output_string_adapter<char>>(text), ' ',
                   Json::error_handler_t::replace) {
    text.reserve(kRoom);
  }
  static constexpr std::size_t kRoom = 4096;  // a player's progress and settings, many times over
  std::string text;
  nlohmann::detail::serializer<Json> serializer;
};

StoreFile::StoreFile(std::string path, std::string what)
    : path_(std::move(path)),
      what_(std::move(what)),
      outcome_(std::make_shared<SaveOutcome>(what_)),
      text_(std::make_unique<Text>()) {
  // The writer and room for this file's saves now, so that a save in play (a level won) allocates nothing.
  if (!path_.empty()) PrepareSaves(path_);
}

StoreFile::~StoreFile() {
  if (!path_.empty()) FlushSave(path_);
}

StoreFile::StoreFile(StoreFile&& other) noexcept
    : path_(std::exchange(other.path_, {})),
      what_(std::move(other.what_)),
      leftAlone_(other.leftAlone_),
      outcome_(std::move(other.outcome_)),
      text_(std::move(other.text_)) {}

StoreFile& StoreFile::operator=(StoreFile&& other) noexcept {
  if (this == &other) return *this;
  // What this store queued lands before it names another file: a reopened store reads what was saved.
  if (!path_.empty()) FlushSave(path_);
  path_ = std::exchange(other.path_, {});
  what_ = std::move(other.what_);
  leftAlone_ = other.leftAlone_;
  outcome_ = std::move(other.outcome_);
  text_ = std::move(other.text_);
  return *this;
}

Json StoreFile::Load() {
  leftAlone_ = false;
  if (path_.empty()) return Json::object();
  // A save of this process still on its way would otherwise be read back as the file it replaces.
  FlushSave(path_);
  RemoveStaleTemporaries(path_);
  JsonFileRead read = ReadJsonObjectFile(path_);
  switch (read.state) {
    case JsonFileRead::State::kMissing:
      break;
    case JsonFileRead::State::kLoaded:
      return std::move(read.object);
    case JsonFileRead::State::kUnusable:
      // It may hold intact progress that a later run can read: saving over it would lose that.
      leftAlone_ = true;
      Report(fmt::format("cannot be used ({}); keeping {} in memory and leaving the file as it is",
                         read.error, what_));
      break;
    case JsonFileRead::State::kDamaged: {
      const SetAside aside = SetAsideDamagedFile(path_, read);
      if (aside.backup) {
        Report(fmt::format("is damaged ({}); kept it as {} and started afresh", read.error, *aside.backup));
      } else {
        leftAlone_ = true;
        Report(
            fmt::format("is damaged ({}); could not keep a copy ({}), so it is left as it is and {} are kept "
                        "in memory",
                        read.error, aside.problem, what_));
      }
      break;
    }
  }
  return Json::object();
}

bool StoreFile::Save(const Json& object) {
  if (path_.empty()) return true;
  if (leftAlone_) return false;
  // Keys come from game code; a stray byte that is not UTF-8 must not make the save throw. The text is made
  // here, so that the writer never sees the object while the game changes it.
  if (!text_) text_ = std::make_unique<Text>();  // one moved from, used again
  std::string& text = text_->text;
  text.clear();
  text_->serializer.dump(object, true, false, 2);
  text += '\n';
  QueueSaveSwapping(path_, text, outcome_);
  return true;
}

bool StoreFile::Flush() {
  if (path_.empty()) return true;
  FlushSave(path_);
  return !leftAlone_ && outcome_ && outcome_->LastError().empty();
}

}  // namespace engine
