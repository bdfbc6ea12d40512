// A private X server for tests of the X11 backends.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

extern char** environ;

namespace qm27::testing {

// An Xvfb server on a display number it picks itself, stopped at the end.
class XvfbServer {
 public:
  XvfbServer() {
    int pipeFds[2];
    // If the pipe cannot be made, pid_ stays -1, so Running() is false and the destructor does
    // nothing.
    if (::pipe(pipeFds) != 0) return;
    const std::string fdText = std::to_string(pipeFds[1]);
    // With -displayfd, Xvfb picks a free display number and writes it, ended by a newline, to the
    // descriptor whose number is passed here as text.
    const char* argv[] = {"Xvfb",    "-displayfd", fdText.c_str(), "-nolisten", "tcp",
                          "-screen", "0",          "320x240x24",   nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child drops the read end and sends stderr to /dev/null; it inherits the write end so
    // Xvfb can report its display.
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const int spawned = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (spawned != 0) {
      pid_ = -1;
      ::close(pipeFds[0]);
      return;
    }
    // The parent's write end is already closed, so an Xvfb that exits without writing ends the
    // read with end of file instead of a hang.
    display_ = ReadDisplayNumber(pipeFds[0]);
    ::close(pipeFds[0]);
  }
  ~XvfbServer() {
    // Only a spawned server is stopped; one that started but reported no display is still killed
    // and reaped.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status;
    ::waitpid(pid_, &status, 0);
  }
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  bool Running() const { return pid_ > 0 && !display_.empty(); }
  const std::string& Display() const { return display_; }

 private:
  static std::string ReadDisplayNumber(int fd) {
    std::string number;
    for (;;) {
      pollfd p{fd, POLLIN, 0};
      // Each byte may take up to 20 seconds; a timeout, error or end of file yields an empty
      // string, which Running() reports as false.
      if (::poll(&p, 1, 20000) != 1) return {};
      char c;
      if (::read(fd, &c, 1) != 1) return {};
      // For example, "5\n" becomes ":5", and a bare newline gives an empty string.
      if (c == '\n') return number.empty() ? std::string() : ":" + number;
      number += c;
    }
  }

  pid_t pid_ = -1;
  std::string display_;
};

}  // namespace qm27::testing
