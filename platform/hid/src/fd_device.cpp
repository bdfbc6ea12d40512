// HidDevice over a file descriptor: poll()-based writes and reads with
// time-outs, and an eventfd that wakes a blocked read at once.
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "hid_internal.h"
#include "qm27/hid/vhid_wire.h"

namespace qm27::hid::detail {
namespace {

using Clock = std::chrono::steady_clock;

// Unread reports one handle keeps, as a hidraw file does.
constexpr size_t kUnreadLimit = 64;

// Milliseconds left until deadline for poll(); -1 waits without limit.
// An empty packet reads like end of file: only a hang-up means the peer is gone.
bool PeerClosed(int fd) {
  pollfd p{fd, POLLRDHUP, 0};
  return poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLRDHUP | POLLERR));
}

int RemainingMs(bool unlimited, Clock::time_point deadline) {
  if (unlimited) return -1;
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// One write to a device node, carried out on its own thread.
struct NodeWrite {
  std::mutex lock;
  std::condition_variable finished;
  bool done = false;
  int result = kOk;
  size_t written = 0;

  // Waits until the write is done; false when the deadline came first.
  bool Wait(bool unlimited, Clock::time_point deadline) {
    std::unique_lock guard(lock);
    if (unlimited) {
      finished.wait(guard, [this] { return done; });
      return true;
    }
    return finished.wait_until(guard, deadline, [this] { return done; });
  }
};

// Starts writing one report to a duplicate of fd, so closing the device
// while the kernel still holds the write touches nothing else.
std::shared_ptr<NodeWrite> StartNodeWrite(int fd, const uint8_t* data, size_t length) {
  auto job = std::make_shared<NodeWrite>();
  const int own = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (own < 0) {
    job->result = TransferError(errno);
    job->done = true;
    return job;
  }
  try {
    std::thread([job, own, report = std::vector<uint8_t>(data, data + length)] {
      ssize_t n;
      do n = ::write(own, report.data(), report.size());
      while (n < 0 && errno == EINTR);
      const int err = errno;
      close(own);
      std::lock_guard guard(job->lock);
      job->result = n >= 0 ? kOk : TransferError(err);
      job->written = n >= 0 ? static_cast<size_t>(n) : 0;
      job->done = true;
      job->finished.notify_all();
    }).detach();
  } catch (const std::system_error&) {  // no thread to be had
    close(own);
    job->result = kErrOutOfMemory;
    job->done = true;
  }
  return job;
}

class FdDevice final : public HidDevice {
 public:
  FdDevice(std::string path, int fd, bool isSocket, unsigned access, ReadFilter filter)
      : path_(std::move(path)),
        fd_(fd),
        isSocket_(isSocket),
        access_(access),
        filter_(std::move(filter)),
        wake_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
        scratch_(vhid::kMaxReportSize + 1) {}

  ~FdDevice() override {
    if (fd_ >= 0) close(fd_);
    if (wake_ >= 0) close(wake_);
  }

  const std::string& Path() const override { return path_; }

  int Write(const uint8_t* data, size_t length, size_t& written, int timeoutMs) override {
    written = 0;
    if (!(access_ & kAccessWrite)) return kErrAccessDenied;
    if (fd_ < 0) return kErrInvalidHandle;
    if (data == nullptr || length == 0) return kErrInvalidParameter;
    CollectUnread();
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    if (!isSocket_) return WriteNode(data, length, written, timeoutMs < 0, deadline);
    for (;;) {
      ssize_t n = isSocket_ ? send(fd_, data, length, MSG_NOSIGNAL | MSG_DONTWAIT) : write(fd_, data, length);
      if (n >= 0) {
        written = static_cast<size_t>(n);
        return kOk;
      }
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) return TransferError(errno);
      // Full: wait for room. A time-out leaves nothing queued, as send is all or nothing.
      pollfd p{fd_, POLLOUT, 0};
      int r = poll(&p, 1, RemainingMs(timeoutMs < 0, deadline));
      if (r < 0 && errno != EINTR) return TransferError(errno);
      if (r == 0) return kErrTimeout;
    }
  }

  int Read(uint8_t* buffer, size_t length, size_t& received, int timeoutMs) override {
    received = 0;
    if (!(access_ & kAccessRead)) return kErrAccessDenied;
    if (fd_ < 0) return kErrInvalidHandle;
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    for (;;) {
      if (std::vector<uint8_t> queued; TakeUnread(queued)) {
        int result = Deliver(queued.data(), queued.size(), buffer, length, received);
        if (result != kErrNoMoreItems) return result;
        continue;
      }
      pollfd p[2] = {{wake_, POLLIN, 0}, {fd_, POLLIN, 0}};
      int r = poll(p, 2, RemainingMs(timeoutMs < 0, deadline));
      if (r < 0) {
        if (errno == EINTR) continue;
        return TransferError(errno);
      }
      if (r == 0) return kErrTimeout;
      if (p[0].revents & POLLIN) {
        uint64_t count;
        while (::read(wake_, &count, sizeof count) > 0) {}
        return kErrOperationAborted;
      }
      if (p[1].revents & POLLIN) {
        int result = ReceiveOne(buffer, length, received);
        if (result != kErrNoMoreItems) return result;
        continue;  // nothing for this interface: keep waiting
      }
      if (p[1].revents & (POLLHUP | POLLERR | POLLNVAL)) return kErrDeviceNotConnected;
    }
  }

  void CollectUnread() override {
    if (!isSocket_ || fd_ < 0 || !(access_ & kAccessRead)) return;
    std::lock_guard guard(unreadLock_);
    for (;;) {
      ssize_t n = recv(fd_, scratch_.data(), scratch_.size(), MSG_DONTWAIT);
      if (n <= 0) return;  // nothing more, or a hang-up that Read reports
      unread_.emplace_back(scratch_.data(), scratch_.data() + n);
      if (unread_.size() > kUnreadLimit) unread_.pop_front();
    }
  }

  void Interrupt() override {
    const uint64_t one = 1;
    if (wake_ >= 0) (void)!::write(wake_, &one, sizeof one);
  }

 private:
  // A write to a hidraw node blocks in the kernel until the device takes the
  // report, whatever O_NONBLOCK says (usbhid gives up only after 5 s). It
  // runs on a thread of its own so the caller's time-out holds; a write still
  // held then goes on in the background, and the next write first waits for
  // it within its own time-out (kErrTimeout without sending when it is still
  // held), so reports never overtake each other.
  int WriteNode(const uint8_t* data, size_t length, size_t& written, bool unlimited,
                Clock::time_point deadline) {
    std::lock_guard guard(writeLock_);
    if (heldWrite_ && !heldWrite_->Wait(unlimited, deadline)) return kErrTimeout;
    heldWrite_ = StartNodeWrite(fd_, data, length);
    if (!heldWrite_->Wait(unlimited, deadline)) return kErrTimeout;
    int result;
    {
      std::lock_guard jobGuard(heldWrite_->lock);
      written = heldWrite_->written;
      result = heldWrite_->result;
    }
    heldWrite_.reset();
    return result;
  }

  bool TakeUnread(std::vector<uint8_t>& out) {
    std::lock_guard guard(unreadLock_);
    if (unread_.empty()) return false;
    out = std::move(unread_.front());
    unread_.pop_front();
    return true;
  }

  // One report from the fd. kErrNoMoreItems: nothing (more) to deliver now.
  int ReceiveOne(uint8_t* buffer, size_t length, size_t& received) {
    std::unique_lock guard(unreadLock_);
    ssize_t n = isSocket_ ? recv(fd_, scratch_.data(), scratch_.size(), MSG_DONTWAIT)
                          : ::read(fd_, scratch_.data(), scratch_.size());
    if (n < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return kErrNoMoreItems;
      return TransferError(errno);
    }
    if (n == 0) return isSocket_ && PeerClosed(fd_) ? kErrDeviceNotConnected : kErrNoMoreItems;
    return Deliver(scratch_.data(), static_cast<size_t>(n), buffer, length, received);
  }

  // Hands one report of the node to the caller when it belongs to this interface.
  int Deliver(const uint8_t* packet, size_t n, uint8_t* buffer, size_t length, size_t& received) {
    if (n == 0) return kErrNoMoreItems;
    if (filter_.byReportId &&
        std::find(filter_.reportIds.begin(), filter_.reportIds.end(), packet[0]) == filter_.reportIds.end())
      return kErrNoMoreItems;  // a report of another collection of the node
    const size_t idByte = filter_.prependZeroId ? 1 : 0;
    const size_t size = n + idByte;
    if (filter_.longestReport != 0 && size > filter_.longestReport)
      return kErrNoMoreItems;  // longer than any input report the descriptor declares
    if (length < size) return kErrInsufficientBuffer;
    if (idByte) buffer[0] = 0;
    std::memcpy(buffer + idByte, packet, n);
    received = size;
    return kOk;
  }

  std::string path_;
  int fd_;
  bool isSocket_;
  unsigned access_;
  ReadFilter filter_;
  int wake_;
  std::vector<uint8_t> scratch_;
  std::mutex unreadLock_;
  std::deque<std::vector<uint8_t>> unread_;
  std::mutex writeLock_;
  std::shared_ptr<NodeWrite> heldWrite_;  // the last node write while it may still run
};

}  // namespace

int TransferError(int err) {
  switch (err) {
    case ENODEV:
    case ENXIO:
    case EIO:
    case EPIPE:
    case ECONNRESET:
    case ENOTCONN:
    case ESHUTDOWN:
    case ECONNREFUSED: return kErrDeviceNotConnected;
    case EACCES:
    case EPERM: return kErrAccessDenied;
    case EINVAL:
    case EMSGSIZE: return kErrInvalidParameter;
    case ENOMEM:
    case ENOBUFS: return kErrOutOfMemory;
    case ETIMEDOUT: return kErrTimeout;
    default: return kErrGenFailure;
  }
}

int OpenError(int err) {
  switch (err) {
    case ENOENT:
    case ENOTDIR: return kErrFileNotFound;
    case EACCES:
    case EPERM: return kErrAccessDenied;
    case ENODEV:
    case ENXIO:
    case ECONNREFUSED:
    case ECONNRESET:
    case EPIPE: return kErrDeviceNotConnected;
    case ENOMEM:
    case EMFILE:
    case ENFILE: return kErrOutOfMemory;
    default: return kErrOpenFailed;
  }
}

std::unique_ptr<HidDevice> MakeFdDevice(std::string path, int fd, bool isSocket, unsigned access,
                                        ReadFilter filter) {
  return std::make_unique<FdDevice>(std::move(path), fd, isSocket, access, std::move(filter));
}

}  // namespace qm27::hid::detail
