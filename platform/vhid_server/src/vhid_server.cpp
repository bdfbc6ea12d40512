/*
 * Runs a virtual HID device over a Unix SOCK_SEQPACKET socket. Plug binds and listens, then starts
 * one poll thread (Run) that accepts connections, greets each with the encoded hello and collects
 * output reports. All descriptors and flags live in State under one mutex; calls from other
 * threads change them and write to an eventfd to wake the poll. A generation counter makes Run
 * discard poll results taken over a descriptor set that has since changed. Reports reach the
 * callback after the lock is released, and the destructor unplugs, sets stopping and joins the
 * thread.
 */
#include "qm27/vhid_server/vhid_server.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

namespace qm27::vhid {
namespace {

bool FillAddress(const std::string& path, sockaddr_un& address) {
  address = sockaddr_un{};
  address.sun_family = AF_UNIX;
  // sun_path must hold the path and its terminating zero, so an empty path or one filling the
  // whole array is refused.
  if (path.empty() || path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// An empty packet reads like end of file: only a hang-up means the peer is gone.
bool PeerClosed(int fd) {
  // A zero timeout makes poll only check; POLLRDHUP asks to be told that the peer shut down.
  pollfd p{fd, POLLRDHUP, 0};
  return poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLRDHUP | POLLERR));
}

// True when some live device already listens on path.
bool SomeoneListens(const sockaddr_un& address) {
  int s = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (s < 0) return false;
  // EAGAIN from a nonblocking connect on a Unix socket means the listener's backlog is full, so
  // someone is still there. Any other failure, such as a missing file or a stale socket nobody
  // listens on, counts as free.
  bool live = connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 || errno == EAGAIN;
  close(s);
  return live;
}

}  // namespace

struct Server::State {
  std::string path;
  std::vector<uint8_t> hello;
  OutputHandler onOutput;

  // Guards the descriptors, flags and counters below; Run holds it only around rebuilding and
  // handling its poll set, never while blocked in poll.
  mutable std::mutex lock;
  int listenFd = -1;
  std::vector<int> connections;
  bool plugged = false;
  bool stalled = false;
  bool stopping = false;
  uint64_t generation = 0;  // changes whenever another thread changes the fd set
  size_t accepted = 0;
  int wake = -1;
  std::thread thread;
  // Makes each Plug's temporary name different, with the process id telling processes apart.
  unsigned tempCounter = 0;

  void Wake() {
    // Adds one to the eventfd counter so that a poll blocked in Run returns.
    const uint64_t one = 1;
    (void)!write(wake, &one, sizeof one);
  }

  void CloseAllLocked() {
    for (int fd : connections) {
      shutdown(fd, SHUT_RDWR);
      close(fd);
    }
    connections.clear();
    if (listenFd >= 0) close(listenFd);
    listenFd = -1;
    // Descriptor numbers freed here may be reused, so Run must not act on a poll it took before
    // this change.
    ++generation;
  }

  void AcceptLocked() {
    for (;;) {
      // The listener is nonblocking, so the loop drains every pending connection and stops at the
      // first failure.
      int fd = accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) return;
      ++accepted;
      // A connection counts as accepted even when its hello fails; it is then closed and never
      // joins the broadcasts.
      if (send(fd, hello.data(), hello.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(hello.size())) {
        close(fd);
        continue;
      }
      connections.push_back(fd);
    }
  }

  void Run() {
    std::vector<pollfd> fds;
    std::vector<std::vector<uint8_t>> received;
    // One byte more than the largest report lets an oversized packet show up as longer than any
    // valid report instead of appearing to fit.
    std::vector<uint8_t> packet(kMaxReportSize + 1);
    for (;;) {
      uint64_t seen;
      {
        std::lock_guard guard(lock);
        if (stopping) return;
        seen = generation;
        // Slot 0 is the eventfd, slot 1 the listener and slots 2 on the connections, in order.
        fds.assign(1, pollfd{wake, POLLIN, 0});
        // After Unplug listenFd is -1, and poll ignores negative descriptors.
        fds.push_back(pollfd{listenFd, POLLIN, 0});
        // A stalled server asks no events of connections, so reports stay queued in the sockets;
        // poll still reports hang-ups and errors.
        for (int fd : connections) fds.push_back(pollfd{fd, static_cast<short>(stalled ? 0 : POLLIN), 0});
      }
      // A failed poll, for instance one interrupted by a signal, is simply retried.
      if (poll(fds.data(), fds.size(), -1) < 0) continue;
      // Draining the eventfd lets the next poll block again.
      if (fds[0].revents) {
        uint64_t count;
        (void)!read(wake, &count, sizeof count);
      }
      received.clear();
      {
        std::lock_guard guard(lock);
        if (stopping) return;
        if (seen != generation) continue;  // fds changed under us: look again
        if (fds[1].revents & POLLIN) AcceptLocked();
        std::vector<int> gone;
        for (size_t i = 2; i < fds.size(); ++i) {
          bool dead = false;
          if ((fds[i].revents & POLLIN) && !stalled) {
            // Reads until recv would block, so one wake-up empties the whole queue of that
            // connection.
            for (;;) {
              ssize_t n = recv(fds[i].fd, packet.data(), packet.size(), MSG_DONTWAIT);
              if (n > 0) {
                received.emplace_back(packet.begin(), packet.begin() + n);
                continue;
              }
              if (n == 0 && !PeerClosed(fds[i].fd)) continue;  // an empty packet
              // A zero read that is a real hang-up, or any error other than would-block or
              // interrupt, marks the connection dead.
              dead = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
              break;
            }
          } else if (fds[i].revents & (POLLHUP | POLLERR | POLLNVAL)) {
            // Stalled connections asked for no input, but a hang-up or error still ends them.
            dead = true;
          }
          if (dead) gone.push_back(fds[i].fd);
        }
        // Dead connections are closed only after the scan, so the poll indexes stay valid during
        // it.
        for (int fd : gone) {
          std::erase(connections, fd);
          close(fd);
        }
      }
      // Outside the lock, so the handler may call SendInput, Unplug or Plug without deadlocking.
      for (const auto& report : received) onOutput(report.data(), report.size());
    }
  }
};

Server::Server(std::string socketPath, Hello identity, OutputHandler onOutput)
    : state_(std::make_unique<State>()) {
  state_->path = std::move(socketPath);
  state_->hello = EncodeHello(identity);
  state_->onOutput = std::move(onOutput);
  state_->wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

Server::~Server() {
  Unplug();
  {
    std::lock_guard guard(state_->lock);
    state_->stopping = true;
  }
  state_->Wake();
  // The thread exists only if some Plug succeeded.
  if (state_->thread.joinable()) state_->thread.join();
  close(state_->wake);
}

bool Server::Plug(std::string* error) {
  auto fail = [error](std::string why) {
    if (error) *error = std::move(why);
    return false;
  };
  State& s = *state_;
  std::lock_guard guard(s.lock);
  // Plugging an already plugged server does nothing and reports success.
  if (s.plugged) return true;
  sockaddr_un address, temp;
  const std::string tempPath =
      s.path + "." + std::to_string(getpid()) + "." + std::to_string(s.tempCounter++) + ".tmp";
  if (!FillAddress(s.path, address) || !FillAddress(tempPath, temp))
    return fail("socket path too long: " + s.path);
  // A live listener blocks plugging, but a stale socket file left by a dead server does not, since
  // the rename below replaces it.
  if (SomeoneListens(address)) return fail("another device listens on " + s.path);
  int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return fail(std::string("socket: ") + std::strerror(errno));
  // Removing a leftover temporary file keeps bind from failing on an existing name.
  unlink(tempPath.c_str());
  // rename replaces whatever is at the path in one step, so the device appears only once it
  // already listens.
  if (bind(fd, reinterpret_cast<sockaddr*>(&temp), sizeof temp) != 0 || listen(fd, SOMAXCONN) != 0 ||
      rename(tempPath.c_str(), s.path.c_str()) != 0) {
    const int err = errno;
    close(fd);
    unlink(tempPath.c_str());
    return fail(s.path + ": " + std::strerror(err));
  }
  s.listenFd = fd;
  s.plugged = true;
  ++s.generation;
  // The thread is started once and keeps running across Unplug and Plug; the wake makes it rebuild
  // its poll set with the new listener.
  if (!s.thread.joinable()) s.thread = std::thread([&s] { s.Run(); });
  s.Wake();
  return true;
}

void Server::Unplug() {
  State& s = *state_;
  {
    std::lock_guard guard(s.lock);
    if (!s.plugged) return;
    unlink(s.path.c_str());  // gone from the folder before the connections drop
    s.CloseAllLocked();
    s.plugged = false;
  }
  s.Wake();
}

bool Server::IsPlugged() const {
  std::lock_guard guard(state_->lock);
  return state_->plugged;
}

void Server::SendInput(const uint8_t* report, size_t length) {
  std::lock_guard guard(state_->lock);
  // Sends never wait and raise no SIGPIPE; a connection that cannot take the report, or that
  // fails, is skipped without notice.
  for (int fd : state_->connections) send(fd, report, length, MSG_DONTWAIT | MSG_NOSIGNAL);
}

void Server::SetStalled(bool stalled) {
  {
    std::lock_guard guard(state_->lock);
    state_->stalled = stalled;
  }
  // The wake makes Run rebuild its poll set with or without POLLIN on the connections.
  state_->Wake();
}

// The path is set only in the constructor, so it is read without the lock.
const std::string& Server::SocketPath() const { return state_->path; }

size_t Server::OpenConnections() const {
  std::lock_guard guard(state_->lock);
  return state_->connections.size();
}

size_t Server::AcceptedConnections() const {
  std::lock_guard guard(state_->lock);
  return state_->accepted;
}

}  // namespace qm27::vhid
