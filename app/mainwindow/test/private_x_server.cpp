#include "private_x_server.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace qm27::test {
namespace {

pid_t Spawn(const std::vector<std::string>& argv) {
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  // The child goes with the test, even when the test aborts.
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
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

// False once the child has ended; it is then reaped and pid cleared.
bool Alive(pid_t& pid) {
  if (pid <= 0) return false;
  if (::waitpid(pid, nullptr, WNOHANG) == 0) return true;
  pid = -1;
  return false;
}

bool CanConnect(const std::string& display) {
  xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
  const bool ok = !xcb_connection_has_error(connection);
  xcb_disconnect(connection);
  return ok;
}

}  // namespace

PrivateXServer::PrivateXServer(const std::string& screen) {
  // Display numbers from a spread that depends on this process, so runs
  // started together rarely try the same one; a number in use makes the
  // server give up (lock file or socket taken), and the next is tried.
  // Without -noreset the server would start over whenever its last client
  // left, refusing connections meanwhile.
  const int base = 200 + static_cast<int>(::getpid() % 5000);
  for (int attempt = 0; attempt < 20 && display_.empty(); ++attempt) {
    const std::string display = ":" + std::to_string(base + attempt);
    pid_ = Spawn(
        {kXvfbPath, display, "-noreset", "-nolisten", "tcp", "-nolisten", "unix", "-screen", "0", screen});
    for (int wait = 0; wait < 100 && Alive(pid_); ++wait) {
      // Connected, and to this server: it is still running.
      if (CanConnect(display) && Alive(pid_)) {
        display_ = display;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (display_.empty()) {
      Stop(pid_);
      pid_ = -1;
    }
  }
}

PrivateXServer::~PrivateXServer() { Stop(pid_); }

bool PrivateXServer::WaitReady() const { return !display_.empty() && CanConnect(display_); }

bool PrivateXServer::WaitForWindowManager() const {
  xcb_connection_t* connection = xcb_connect(display_.c_str(), nullptr);
  bool found = false;
  if (!xcb_connection_has_error(connection)) {
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    constexpr char kName[] = "_NET_SUPPORTING_WM_CHECK";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof kName - 1, kName), nullptr);
    for (int attempt = 0; atom && attempt < 100 && !found; ++attempt) {
      xcb_get_property_reply_t* property = xcb_get_property_reply(
          connection, xcb_get_property(connection, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
      found = property && xcb_get_property_value_length(property) > 0;
      std::free(property);
      if (!found) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::free(atom);
  }
  xcb_disconnect(connection);
  return found;
}

ChildProgram::ChildProgram(const std::vector<std::string>& argv) : pid_(Spawn(argv)) {}

ChildProgram::~ChildProgram() { Stop(pid_); }

}  // namespace qm27::test
