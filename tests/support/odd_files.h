// Things at a path that are not plain regular files (folders, pipes, device nodes, link loops, oversized
// files) for tests of code that must leave them alone, and a fingerprint that shows whether anything did not.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace test {

enum class Special {
  kFolder,        ///< a folder holding one file
  kPipe,          ///< a named pipe nobody writes to or reads from
  kNullDevice,    ///< a character device like /dev/null
  kZeroDevice,    ///< like /dev/zero: endless zero bytes
  kRandomDevice,  ///< like /dev/urandom: endless random bytes
  kLinkLoop,      ///< a symbolic link to itself
  kLinkToFolder,  ///< a symbolic link to a folder beside it
  kLargeFile,     ///< a regular file just over 1 MiB
};

/// Makes `kind` at `path`; false with the reason in `why` when this machine does not allow it (device nodes
/// need root and a file system that keeps them).
inline bool MakeSpecial(Special kind, const std::string& path, std::string& why) {
  const auto device = [&](unsigned minor) {
    if (::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, minor)) == 0) return true;
    why = std::string("mknod: ") + std::strerror(errno);
    return false;
  };
  switch (kind) {
    case Special::kFolder:
      std::filesystem::create_directory(path);
      WriteBytes(path + "/inside", "keep me");
      return true;
    case Special::kPipe:
      return ::mkfifo(path.c_str(), 0600) == 0;
    case Special::kNullDevice:
      return device(3);
    case Special::kZeroDevice:
      return device(5);
    case Special::kRandomDevice:
      return device(9);
    case Special::kLinkLoop:
      return ::symlink(std::filesystem::path(path).filename().c_str(), path.c_str()) == 0;
    case Special::kLinkToFolder:
      std::filesystem::create_directory(path + ".folder");
      return ::symlink((std::filesystem::path(path).filename().string() + ".folder").c_str(), path.c_str()) ==
             0;
    case Special::kLargeFile:
      WriteBytes(path, "{\"level\": 3}" + std::string((1u << 20) - 11, ' '));
      return true;
  }
  return false;
}

/// What is at `path`, without following a last symbolic link: its type, identity, device number, size,
/// link target, the bytes of a regular file and the names in a folder.
inline std::string Fingerprint(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return "nothing";
  std::string print = std::to_string(st.st_mode) + " " + std::to_string(st.st_ino) + " " +
                      std::to_string(st.st_rdev) + " " + std::to_string(st.st_size);
  if (S_ISLNK(st.st_mode)) {
    char target[4096];
    const ssize_t n = ::readlink(path.c_str(), target, sizeof target);
    if (n > 0) print += " -> " + std::string(target, static_cast<std::size_t>(n));
  }
  if (S_ISREG(st.st_mode)) print += " " + std::to_string(std::hash<std::string>()(ReadBytes(path)));
  if (S_ISDIR(st.st_mode)) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) print += " " + name;
  }
  return print;
}

}  // namespace test
