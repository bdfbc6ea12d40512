#include "qm27/launch/launch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>

namespace qm27 {

namespace {

// The desktop's handler for files that are not programs.
constexpr const char* kOpener = "xdg-open";

// True for a regular file that this process can open for reading.
bool OpensForReading(const std::string& path, bool* executable) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info;
  const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  ::close(fd);
  *executable = regular && ::access(path.c_str(), X_OK) == 0;
  return regular;
}

// Runs argv in a grandchild in its own session, so it outlives this process
// and never becomes a zombie of it. Only async-signal-safe calls happen
// between fork and exec: the caller may have threads.
bool SpawnDetached(const char* const argv[]) {
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    ::setsid();
    if (::fork() == 0) {
      const int devNull = ::open("/dev/null", O_RDONLY);
      if (devNull >= 0) ::dup2(devNull, STDIN_FILENO);
      // The program gets none of this process's descriptors (device nodes,
      // sockets, the instance lock).
      ::syscall(SYS_close_range, 3U, ~0U, 0U);
      ::execvp(argv[0], const_cast<char* const*>(argv));
      ::_exit(127);
    }
    ::_exit(0);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

bool LaunchProgram(const std::string& path) {
  bool executable = false;
  if (path.empty() || !OpensForReading(path, &executable)) return false;
  if (executable) {
    // execvp would search PATH for a bare name; run the file itself.
    const std::string direct = path.find('/') == std::string::npos ? "./" + path : path;
    const char* argv[] = {direct.c_str(), nullptr};
    return SpawnDetached(argv);
  }
  const char* argv[] = {kOpener, path.c_str(), nullptr};
  return SpawnDetached(argv);
}

}  // namespace qm27
