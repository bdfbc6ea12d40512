#include "private_x_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <xcb/xcb.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace qm27::test {
namespace {

pid_t Spawn(const std::vector<std::string>& argv, int displayFd) {
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  if (displayFd >= 0) ::dup2(displayFd, 3);
  const int null = ::open("/dev/null", O_RDWR);
  ::dup2(null, 1);
  ::dup2(null, 2);
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  ::execvp(args[0], args.data());
  ::_exit(127);
}

void Stop(pid_t pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);
}

}  // namespace

PrivateXServer::PrivateXServer(const std::string& screen) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return;
  pid_ = Spawn({kXvfbPath, "-displayfd", "3", "-nolock", "-nolisten", "tcp", "-nolisten", "unix", "-screen",
                "0", screen},
               fds[1]);
  ::close(fds[1]);
  pollfd wait{fds[0], POLLIN, 0};
  char number[16] = {};
  if (pid_ > 0 && ::poll(&wait, 1, 10000) == 1 && ::read(fds[0], number, sizeof number - 1) > 0)
    display_ = ":" + std::string(number, std::strcspn(number, "\n"));
  ::close(fds[0]);
}

PrivateXServer::~PrivateXServer() { Stop(pid_); }

bool PrivateXServer::WaitReady() const {
  if (display_.empty()) return false;
  for (int attempt = 0; attempt < 50; ++attempt) {
    xcb_connection_t* connection = xcb_connect(display_.c_str(), nullptr);
    const bool ok = !xcb_connection_has_error(connection);
    xcb_disconnect(connection);
    if (ok) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

ChildProgram::ChildProgram(const std::vector<std::string>& argv) : pid_(Spawn(argv, -1)) {}

ChildProgram::~ChildProgram() { Stop(pid_); }

}  // namespace qm27::test
