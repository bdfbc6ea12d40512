#include "qm27/instance/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace qm27::instance {
namespace fs = std::filesystem;
namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kMaxLine = 64;
constexpr int kServeReadTimeoutMs = 1000;
constexpr auto kRetryPause = std::chrono::milliseconds(20);

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string Describe(const std::string& what, const fs::path& path, int error) {
  return what + " " + path.string() + ": " + std::strerror(error);
}

void SetTimeout(int fd, int option, int ms) {
  timeval tv{};
  tv.tv_sec = ms / 1000;
  tv.tv_usec = (ms % 1000) * 1000;
  ::setsockopt(fd, SOL_SOCKET, option, &tv, sizeof tv);
}

bool PeerIsThisUser(int fd) {
  ucred cred{};
  socklen_t length = sizeof cred;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) == 0 && cred.uid == ::getuid();
}

// Fills the socket address; false when the path does not fit.
bool SocketAddress(const fs::path& path, sockaddr_un& address) {
  address = {};
  address.sun_family = AF_UNIX;
  const std::string text = path.string();
  if (text.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return true;
}

// One line, without its newline; false on a time-out, an error or an
// overlong line.
bool ReadLine(int fd, std::string& line) {
  line.clear();
  char c = 0;
  while (line.size() <= kMaxLine) {
    ssize_t n = ::read(fd, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    if (c == '\n') return true;
    line.push_back(c);
  }
  return false;
}

bool WriteLine(int fd, std::string_view text) {
  std::string line(text);
  line.push_back('\n');
  size_t done = 0;
  while (done < line.size()) {
    ssize_t n = ::send(fd, line.data() + done, line.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

int RemainingMs(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

CommandWords ParseCommandWords(std::string_view commandLine) {
  const std::string lower = Lower(commandLine);
  return {lower.find("exit") != std::string::npos, lower.find("/s") != std::string::npos};
}

std::string JoinArguments(int argc, const char* const* argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line.push_back(' ');
    line += argv[i];
  }
  return line;
}

std::optional<fs::path> RuntimeFolder(std::string_view appName, std::string* error) {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) return fs::path(runtime);

  // No session runtime folder: a folder of our own in /tmp, which anyone
  // could have made first, so it is used only when it is really ours.
  const fs::path folder = fs::path("/tmp") / (std::string(appName) + "-" + std::to_string(::getuid()));
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    if (error) *error = Describe("cannot make", folder, errno);
    return std::nullopt;
  }
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0) {
    if (error) *error = Describe("cannot examine", folder, errno);
    return std::nullopt;
  }
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077) != 0) {
    if (error) *error = folder.string() + " is not a private folder of this user";
    return std::nullopt;
  }
  return folder;
}

SingleInstance::SingleInstance(std::string appName, fs::path folder)
    : appName_(std::move(appName)), folder_(std::move(folder)) {}

SingleInstance::~SingleInstance() { Release(); }

fs::path SingleInstance::LockPath() const { return folder_ / (appName_ + ".lock"); }
fs::path SingleInstance::SocketPath() const { return folder_ / (appName_ + ".socket"); }

SingleInstance::Role SingleInstance::Start(std::string_view request, int timeoutMs) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  // The lock holder may be starting (not listening yet) or ending (lock
  // about to drop), so both are tried again until one works.
  for (;;) {
    if (TryLock()) return Listen() ? Role::kFirst : (Release(), Role::kFailed);
    if (lockFd_ == -2) return Role::kFailed;
    if (Deliver(request, RemainingMs(deadline))) return Role::kSecond;
    if (RemainingMs(deadline) == 0) {
      if (error_.empty()) error_ = "the running copy did not answer";
      return Role::kLost;
    }
    std::this_thread::sleep_for(kRetryPause);
  }
}

// True when this copy now holds the lock. A folder or file that cannot be
// used leaves lockFd_ at -2.
bool SingleInstance::TryLock() {
  const fs::path path = LockPath();
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    error_ = Describe("cannot open", path, errno);
    lockFd_ = -2;
    return false;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int why = errno;
    ::close(fd);
    if (why != EWOULDBLOCK) {
      error_ = Describe("cannot lock", path, why);
      lockFd_ = -2;
    }
    return false;
  }
  lockFd_ = fd;
  return true;
}

bool SingleInstance::Listen() {
  const fs::path path = SocketPath();
  sockaddr_un address{};
  if (!SocketAddress(path, address)) {
    error_ = "socket path too long: " + path.string();
    return false;
  }
  // Whatever is there was left by an earlier holder of the lock.
  ::unlink(path.c_str());
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    error_ = Describe("cannot make a socket for", path, errno);
    return false;
  }
  // Bound under a user-only mask, so no other user can connect even for a moment.
  const mode_t oldMask = ::umask(077);
  const int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  const int bindError = errno;
  ::umask(oldMask);
  if (bound != 0 || ::listen(fd, 128) != 0) {
    error_ = Describe("cannot listen on", path, bound != 0 ? bindError : errno);
    ::close(fd);
    return false;
  }
  listenFd_ = fd;
  return true;
}

bool SingleInstance::Deliver(std::string_view request, int timeoutMs) {
  sockaddr_un address{};
  if (!SocketAddress(SocketPath(), address)) return false;
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const int ms = timeoutMs > 0 ? timeoutMs : 1;
  SetTimeout(fd, SO_SNDTIMEO, ms);
  SetTimeout(fd, SO_RCVTIMEO, ms);
  bool delivered = false;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
    if (!PeerIsThisUser(fd)) {
      error_ = "the socket " + SocketPath().string() + " belongs to another user";
    } else if (WriteLine(fd, request)) {
      delivered = ReadLine(fd, answer_);
    }
  }
  ::close(fd);
  return delivered;
}

int SingleInstance::ServePending(const Handler& handler) {
  if (listenFd_ < 0) return 0;
  int handled = 0;
  for (;;) {
    int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR) continue;
      break;  // nothing more waiting
    }
    std::string request;
    if (PeerIsThisUser(fd)) {
      SetTimeout(fd, SO_RCVTIMEO, kServeReadTimeoutMs);
      SetTimeout(fd, SO_SNDTIMEO, kServeReadTimeoutMs);
      if (ReadLine(fd, request)) {
        WriteLine(fd, handler(request));
        ++handled;
      }
    }
    ::close(fd);
  }
  return handled;
}

void SingleInstance::Release() {
  if (listenFd_ >= 0) {
    ::close(listenFd_);
    listenFd_ = -1;
    // Only the lock holder may remove the socket; the lock file stays, as
    // removing it would let two copies lock two different files.
    ::unlink(SocketPath().c_str());
  }
  if (lockFd_ >= 0) ::close(lockFd_);
  lockFd_ = -1;
}

}  // namespace qm27::instance
