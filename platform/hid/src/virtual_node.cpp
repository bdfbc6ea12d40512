// Client side of virtual HID devices: the folder listing and connections.
#include <dirent.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "hid_internal.h"
#include "qm27/hid/vhid_wire.h"

namespace qm27::hid::detail {

// An unset variable yields an empty string, which ListVirtualNodes takes to mean there is no
// virtual folder at all.
std::string VirtualDirectory() {
  const char* dir = std::getenv(vhid::kDirectoryVariable);
  return dir ? std::string(dir) : std::string();
}

// Returns false when stat fails, so a missing node is simply not a socket; stat follows symbolic
// links.
bool IsSocket(const std::string& node) {
  struct stat st;
  return stat(node.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

// Appends to nodes without clearing it. The bare names are sorted before the socket check, so the
// paths come out in name order: b.vhid and a.vhid give a, then b.
void ListVirtualNodes(std::vector<std::string>& nodes) {
  const std::string dir = VirtualDirectory();
  if (dir.empty()) return;
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  std::vector<std::string> names;
  while (dirent* entry = readdir(d)) {
    std::string_view name = entry->d_name;
    // The name must be longer than the suffix, so a file named only by the suffix is skipped.
    // emplace_back copies the name out of d_name before closedir releases it.
    if (name.size() > vhid::kSocketSuffix.size() && name.ends_with(vhid::kSocketSuffix))
      names.emplace_back(name);
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  for (const auto& name : names) {
    std::string path = dir + "/" + name;
    if (IsSocket(path)) nodes.push_back(std::move(path));
  }
}

int VirtualConnect(const std::string& node, int& fd, NodeInfo& info, int timeoutMs) {
  fd = -1;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // sun_path needs a byte for the terminating NUL, which the memcpy below also copies.
  if (node.size() >= sizeof address.sun_path) return kErrFileNotFound;
  std::memcpy(address.sun_path, node.c_str(), node.size() + 1);

  int s = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (s < 0) return kErrOutOfMemory;
  if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    const int err = errno;
    close(s);
    // A listener with a full backlog would block: count it as not answering.
    return err == EAGAIN ? kErrDeviceNotConnected : OpenError(err);
  }
  // EINTR restarts the wait with the full timeoutMs. On a time-out or error, r is not positive, so
  // n becomes -1 and the hello is refused.
  pollfd p{s, POLLIN, 0};
  int r;
  do {
    r = poll(&p, 1, timeoutMs);
  } while (r < 0 && errno == EINTR);
  // The buffer is one byte larger than the largest hello. A SEQPACKET recv truncates, so a packet
  // that fills the whole buffer was too long and is refused below.
  std::vector<uint8_t> packet(vhid::kHelloHeaderSize + vhid::kMaxDescriptorSize + 1);
  ssize_t n = r > 0 ? recv(s, packet.data(), packet.size(), MSG_DONTWAIT) : -1;
  vhid::Hello hello;
  if (n <= 0 || static_cast<size_t>(n) == packet.size() ||
      !vhid::DecodeHello(packet.data(), static_cast<size_t>(n), hello)) {
    close(s);
    return kErrDeviceNotConnected;  // no hello, or not one we understand
  }
  info.attributes = HidAttributes{};
  info.attributes.vendorId = hello.vendorId;
  info.attributes.productId = hello.productId;
  info.attributes.versionNumber = hello.versionNumber;
  info.descriptor = std::move(hello.reportDescriptor);
  // Only a fully decoded hello hands the socket to the caller; every other path closes it and
  // leaves fd at -1.
  fd = s;
  return kOk;
}

}  // namespace qm27::hid::detail
