// Running a check in a child process without root's rights, for tests of files the game may not read or
// write: as root the child drops to the "nobody" ids, so permissions hold for it as they would for a player.
#pragma once

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace test {

/// What the child's exit code is when it could not give up root's rights.
inline constexpr int kCouldNotDropRoot = 100;

/// Runs `check` in a child process that cannot read or write root's files: as root it drops to the
/// unprivileged "nobody" ids first. Returns the child's exit code; what it printed on stderr goes to `err`.
inline int RunUnprivileged(int (*check)(const std::string& path), const std::string& path, std::string& err) {
  int out[2];
  if (::pipe(out) != 0) return -1;
  std::fflush(stderr);
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(out[0]);
    ::close(out[1]);
    return -1;
  }
  if (child == 0) {
    ::dup2(out[1], 2);
    ::close(out[0]);
    if (::geteuid() == 0) {
      const gid_t nobody = 65534;
      if (::setgroups(0, nullptr) != 0 || ::setresgid(nobody, nobody, nobody) != 0 ||
          ::setresuid(nobody, nobody, nobody) != 0) {
        ::_exit(kCouldNotDropRoot);
      }
    }
    ::_exit(check(path));
  }
  ::close(out[1]);
  char buffer[4096];
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
    err.append(buffer, static_cast<size_t>(n));
  ::close(out[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace test
