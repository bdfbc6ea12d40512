// Plug and unplug notifications: udev hidraw events and the virtual-device
// folder, delivered on the watch's own thread.
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <string>
#include <thread>
#include <vector>

#include "hid_internal.h"
#include "qm27/hid/vhid_wire.h"

namespace qm27::hid {
namespace {

class Watch final : public DeviceWatch {
 public:
  explicit Watch(std::function<void(uintptr_t)> onChange) : onChange_(std::move(onChange)) {
    stop_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    udev_ = detail::UdevHidrawMonitor::Create();  // none in containers without udev
    folder_ = detail::VirtualDirectory();
    while (folder_.size() > 1 && folder_.back() == '/') folder_.pop_back();
    if (!folder_.empty()) {
      inotify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
      if (inotify_ >= 0) WatchFolder(false);
    }
    thread_ = std::thread([this] { Run(); });
  }

  ~Watch() override {
    const uint64_t one = 1;
    (void)!write(stop_, &one, sizeof one);
    thread_.join();
    if (inotify_ >= 0) close(inotify_);
    close(stop_);
  }

 private:
  // Watches the device folder; while it does not exist, its parent, so a
  // folder made later (the virtual mouse makes its own) is picked up. When
  // the watch is re-established, sockets that appeared meanwhile count as
  // arrivals.
  void WatchFolder(bool announcePresent) {
    // A device appears when its socket is moved into place (or bound there)
    // and goes when the file is removed.
    constexpr uint32_t kFolderEvents = IN_CREATE | IN_DELETE | IN_MOVED_TO | IN_MOVED_FROM;
    folderWatch_ = inotify_add_watch(inotify_, folder_.c_str(), kFolderEvents);
    if (folderWatch_ < 0) {
      const size_t slash = folder_.rfind('/');
      const std::string parent = slash == std::string::npos ? "."
                                 : slash == 0               ? "/"
                                                            : folder_.substr(0, slash);
      if (parentWatch_ < 0)
        parentWatch_ = inotify_add_watch(inotify_, parent.c_str(), IN_CREATE | IN_MOVED_TO);
      // The folder may have appeared before the parent was watched.
      folderWatch_ = inotify_add_watch(inotify_, folder_.c_str(), kFolderEvents);
      if (folderWatch_ < 0) return;
    }
    if (parentWatch_ >= 0) inotify_rm_watch(inotify_, parentWatch_);
    parentWatch_ = -1;
    if (announcePresent) {
      std::vector<std::string> present;
      detail::ListVirtualNodes(present);
      if (!present.empty()) onChange_(kDeviceArrival);
    }
  }

  void Run() {
    for (;;) {
      pollfd p[3] = {{stop_, POLLIN, 0}, {udev_ ? udev_->Fd() : -1, POLLIN, 0}, {inotify_, POLLIN, 0}};
      if (poll(p, 3, -1) < 0) continue;
      if (p[0].revents) return;
      if (p[1].revents & POLLIN) {
        if (uintptr_t event = udev_->ReadEvent()) onChange_(event);
      }
      if (p[2].revents & POLLIN) ReadFolderEvents();
    }
  }

  void ReadFolderEvents() {
    alignas(inotify_event) char buffer[4096];
    ssize_t n;
    while ((n = read(inotify_, buffer, sizeof buffer)) > 0) {
      for (char* at = buffer; at < buffer + n;) {
        auto* event = reinterpret_cast<inotify_event*>(at);
        at += sizeof(inotify_event) + event->len;
        std::string_view name = event->len ? event->name : "";
        if (event->wd == folderWatch_ && (event->mask & IN_IGNORED)) {
          WatchFolder(true);  // the folder went away: wait for it to come back
          continue;
        }
        if (event->wd == parentWatch_) {
          if (folderWatch_ < 0 && folder_.ends_with("/" + std::string(name))) WatchFolder(true);
          continue;
        }
        if (!name.ends_with(vhid::kSocketSuffix)) continue;
        if ((event->mask & IN_CREATE) && !WaitUntilListening(folder_ + "/" + std::string(name)))
          return;  // stopped meanwhile
        onChange_((event->mask & (IN_CREATE | IN_MOVED_TO)) ? kDeviceArrival : kDeviceRemoveComplete);
      }
    }
  }

  // A device that binds its socket in place listens only a moment later:
  // until then a connection is refused and the device would look absent.
  // Waits (a bounded time) until it accepts; false when the watch stops.
  bool WaitUntilListening(const std::string& path) {
    constexpr int kTries = 100;
    constexpr int kTryIntervalMs = 5;
    constexpr int kHelloWaitMs = 1000;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return true;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    for (int attempt = 0; attempt < kTries; ++attempt) {
      int s = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      if (s < 0) return true;
      if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        // Take the hello before leaving, as every probe does.
        pollfd hello{s, POLLIN, 0};
        if (poll(&hello, 1, kHelloWaitMs) > 0) {
          uint8_t packet[vhid::kHelloHeaderSize + vhid::kMaxDescriptorSize];
          (void)!recv(s, packet, sizeof packet, MSG_DONTWAIT);
        }
        close(s);
        return true;
      }
      const bool refused = errno == ECONNREFUSED;
      close(s);
      if (!refused) return true;
      pollfd p{stop_, POLLIN, 0};
      if (poll(&p, 1, kTryIntervalMs) > 0) return false;
    }
    return true;
  }

  std::function<void(uintptr_t)> onChange_;
  std::unique_ptr<detail::UdevHidrawMonitor> udev_;
  int stop_ = -1;
  int inotify_ = -1;
  std::string folder_;
  int folderWatch_ = -1;
  int parentWatch_ = -1;
  std::thread thread_;
};

}  // namespace

std::unique_ptr<DeviceWatch> DeviceWatch::Start(std::function<void(uintptr_t event)> onChange) {
  return std::make_unique<Watch>(std::move(onChange));
}

}  // namespace qm27::hid
