/*
 * Makes a configfs USB gadget with one HID function, binds it to a device controller while
 * plugged, and moves reports between /dev/hidgN and the mouse. Create checks configfs and the
 * controllers, removes a stale gadget of the same name, lets Build write the attributes and link
 * the function into the configuration, and then starts the Run thread. Plug writes the controller
 * name to UDC and opens the node, and Unplug closes the node and clears UDC. These calls, Run and
 * SendInput all share the mutex in State, while the generation counter and the eventfd tell Run to
 * look again at which descriptor to poll. Destruction unplugs, stops and joins Run, and then
 * removes the gadget.
 */
#include "qm27/vmouse/usb_gadget.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

namespace qm27::vmouse {
namespace {

namespace fs = std::filesystem;

// The mouse's reports are 8 bytes, report id included; that is also the
// packet size of the function's interrupt endpoints.
constexpr size_t kGadgetReportLength = 8;
// How long an input report may wait for the host to take the previous one
// before it is dropped, as a hidraw reader that falls behind misses reports.
constexpr int kInputWaitMs = 100;
constexpr const char* kFunction = "functions/hid.0";
constexpr const char* kConfig = "configs/c.1";
constexpr const char* kStrings = "strings/0x409";

// Gives "0x" and four lowercase hex digits, so 0x1209 becomes "0x1209"; six characters and the
// terminator fit in the 8-byte buffer.
std::string Hex4(uint16_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%04x", value);
  return text;
}

// The value must go out in a single write, and a short write counts as failure. errno is saved
// before close, so the reason given is that of open or write.
bool WriteAttribute(const fs::path& file, const std::string& value, std::string* error) {
  const int fd = open(file.c_str(), O_WRONLY | O_CLOEXEC);
  const bool ok = fd >= 0 && write(fd, value.data(), value.size()) == static_cast<ssize_t>(value.size());
  const int err = errno;
  if (fd >= 0) close(fd);
  if (!ok && error) *error = file.string() + ": " + std::strerror(err);
  return ok;
}

// Only the first line is returned; a file that cannot be read gives an empty string.
std::string ReadAttribute(const fs::path& file) {
  std::ifstream in(file);
  std::string value;
  std::getline(in, value);
  return value;
}

// A folder that already exists is not an error.
bool MakeFolder(const fs::path& folder, std::string* error) {
  if (mkdir(folder.c_str(), 0755) == 0 || errno == EEXIST) return true;
  if (error) *error = folder.string() + ": " + std::strerror(errno);
  return false;
}

// Takes a gadget folder apart in the order configfs wants; missing pieces are skipped.
void RemoveGadget(const fs::path& gadget) {
  // No step checks its own result, so a half-built gadget is taken down as far as it goes. The
  // order is: unbind, drop the link, then the inner folders before the outer ones.
  std::error_code ignored;
  if (!fs::exists(gadget, ignored)) return;
  WriteAttribute(gadget / "UDC", "\n", nullptr);
  unlink((gadget / kConfig / "hid.0").c_str());
  rmdir((gadget / kConfig / kStrings).c_str());
  rmdir((gadget / kConfig).c_str());
  rmdir((gadget / kFunction).c_str());
  rmdir((gadget / kStrings).c_str());
  rmdir(gadget.c_str());
}

// "/dev/hidgN" of the function, from its "MAJOR:MINOR".
std::string FunctionNode(const fs::path& gadget) {
  // Only the minor number is used, so "237:3" gives "/dev/hidg3". Text that does not parse gives
  // an empty string, which Build turns into an error.
  const std::string dev = ReadAttribute(gadget / kFunction / "dev");
  unsigned major = 0, minor = 0;
  if (std::sscanf(dev.c_str(), "%u:%u", &major, &minor) != 2) return {};
  return "/dev/hidg" + std::to_string(minor);
}

}  // namespace

// With the error_code overload, a missing /sys/class/udc gives an empty list instead of an
// exception.
std::vector<std::string> UsbDeviceControllers() {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(kUdcClassFolder, error))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

struct UsbGadgetPort::State {
  fs::path gadget;
  std::string udc;
  std::string node;
  OutputHandler onOutput;

  // Guards fd, plugged, stalled, stopping and generation, which Run, Plug, Unplug, SendInput and
  // SetStalled all touch.
  mutable std::mutex lock;
  int fd = -1;  // the open /dev/hidgN while plugged
  bool plugged = false;
  bool stalled = false;
  bool stopping = false;
  uint64_t generation = 0;  // changes whenever fd changes
  // Wake adds to this counter and Run drains it, so several wakes that come before Run reads it
  // count as one.
  int wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  std::thread thread;

  void Wake() {
    const uint64_t one = 1;
    (void)!write(wake, &one, sizeof one);
  }

  // The folders are made first, then every attribute is written, then the function is linked into
  // the configuration, and only then is the device number read. Any failure stops at once and
  // leaves the gadget for the caller to remove.
  bool Build(const PortIdentity& identity, std::string* error) {
    if (!MakeFolder(gadget, error)) return false;
    const std::string serial = identity.name;
    // report_desc gets the descriptor's raw bytes as a binary string, and the serial number is the
    // gadget's name.
    const std::vector<std::pair<fs::path, std::string>> attributes = {
        {"idVendor", Hex4(identity.vendorId)},
        {"idProduct", Hex4(identity.productId)},
        {"bcdDevice", Hex4(identity.versionNumber)},
        {"bcdUSB", "0x0200"},
        {fs::path(kStrings) / "manufacturer", "qm27t"},
        {fs::path(kStrings) / "product", "QM27T virtual mouse"},
        {fs::path(kStrings) / "serialnumber", serial},
        {fs::path(kConfig) / "MaxPower", "100"},
        {fs::path(kConfig) / kStrings / "configuration", "mouse"},
        {fs::path(kFunction) / "protocol", "0"},
        {fs::path(kFunction) / "subclass", "0"},
        {fs::path(kFunction) / "report_length", std::to_string(kGadgetReportLength)},
        {fs::path(kFunction) / "report_desc",
         std::string(identity.reportDescriptor.begin(), identity.reportDescriptor.end())},
    };
    // The configuration's strings folder lives inside configs/c.1, so it can only be made after
    // the top-level folders.
    for (const char* folder : {kStrings, kConfig, kFunction})
      if (!MakeFolder(gadget / folder, error)) return false;
    if (!MakeFolder(gadget / kConfig / kStrings, error)) return false;
    for (const auto& [file, value] : attributes)
      if (!WriteAttribute(gadget / file, value, error)) return false;
    if (symlink((gadget / kFunction).c_str(), (gadget / kConfig / "hid.0").c_str()) != 0) {
      if (error) *error = "cannot link the HID function: " + std::string(std::strerror(errno));
      return false;
    }
    node = FunctionNode(gadget);
    if (node.empty()) {
      if (error) *error = "the HID function has no device number";
      return false;
    }
    return true;
  }

  // Each pass reads the state under the lock and polls without it. The node is polled only while
  // plugged and not stalled, and an fd of -1 makes poll skip that entry. Pending reports are read
  // under the lock but handed to onOutput after it is released, because the handler may call
  // SendInput or Unplug, which take the same lock.
  void Run() {
    uint8_t packet[64];
    for (;;) {
      uint64_t seen;
      pollfd fds[2] = {{wake, POLLIN, 0}, {-1, POLLIN, 0}};
      {
        std::lock_guard guard(lock);
        if (stopping) return;
        seen = generation;
        fds[1].fd = plugged && !stalled ? fd : -1;
      }
      // A failed poll, for example one broken by a signal, simply starts the pass again.
      if (poll(fds, 2, -1) < 0) continue;
      if (fds[0].revents) {
        uint64_t count;
        (void)!read(wake, &count, sizeof count);
      }
      std::vector<std::vector<uint8_t>> received;
      {
        std::lock_guard guard(lock);
        if (stopping) return;
        // A changed generation means fd was closed or replaced during the poll, so its readiness
        // may belong to a dead descriptor, and the pass starts over.
        if (seen != generation || fd < 0 || stalled || !(fds[1].revents & POLLIN)) continue;
        // The node is non-blocking, so this drains every pending report until read returns 0 or
        // fails with EAGAIN.
        for (;;) {
          const ssize_t n = read(fd, packet, sizeof packet);
          if (n <= 0) break;
          received.emplace_back(packet, packet + n);
        }
      }
      for (const auto& report : received) onOutput(report.data(), report.size());
    }
  }

  // The caller must hold the lock. Bumping generation makes a Run that polled the old fd throw
  // away what it saw.
  void CloseLocked() {
    if (fd >= 0) close(fd);
    fd = -1;
    ++generation;
  }
};

UsbGadgetPort::UsbGadgetPort(std::unique_ptr<State> state) : state_(std::move(state)) {}

std::unique_ptr<UsbGadgetPort> UsbGadgetPort::Create(const std::string& udc, const PortIdentity& identity,
                                                     OutputHandler onOutput, std::string* error) {
  auto fail = [error](const std::string& why) {
    if (error) *error = why;
    return nullptr;
  };
  // The name becomes a folder under configfs, so an empty name or one with a slash is refused.
  if (identity.name.empty() || identity.name.find('/') != std::string::npos)
    return fail("the gadget needs a plain name");
  std::error_code ignored;
  if (!fs::is_directory(kGadgetConfigRoot, ignored))
    return fail(std::string(kGadgetConfigRoot) +
                " is missing (mount configfs and load libcomposite and usb_f_hid)");
  const auto controllers = UsbDeviceControllers();
  if (controllers.empty())
    return fail("no USB device controller in " + std::string(kUdcClassFolder) +
                " (load dummy_hcd, or use a board with a USB device port)");
  if (!udc.empty() && std::find(controllers.begin(), controllers.end(), udc) == controllers.end())
    return fail("no USB device controller " + udc + " in " + kUdcClassFolder);

  auto state = std::make_unique<State>();
  state->gadget = fs::path(kGadgetConfigRoot) / identity.name;
  state->udc = udc.empty() ? controllers.front() : udc;
  state->onOutput = std::move(onOutput);
  RemoveGadget(state->gadget);  // left by a process that died
  std::string why;
  // A failed Build is cleaned up straight away, so no half-made gadget is left behind.
  if (!state->Build(identity, &why)) {
    RemoveGadget(state->gadget);
    return fail("USB gadget " + identity.name + ": " + why);
  }
  // The thread holds a raw pointer to State; this is sound because the destructor joins the thread
  // before state_ is destroyed.
  State* s = state.get();
  state->thread = std::thread([s] { s->Run(); });
  return std::unique_ptr<UsbGadgetPort>(new UsbGadgetPort(std::move(state)));
}

// Run is joined before the eventfd is closed, so it never polls a closed descriptor; the gadget is
// removed last, after it has been unbound.
UsbGadgetPort::~UsbGadgetPort() {
  Unplug();
  {
    std::lock_guard guard(state_->lock);
    state_->stopping = true;
  }
  state_->Wake();
  if (state_->thread.joinable()) state_->thread.join();
  close(state_->wake);
  RemoveGadget(state_->gadget);
}

// The gadget is bound first and the node opened second. If the open fails, the binding is undone
// so the port stays unplugged. The new fd bumps generation and wakes Run so it starts polling the
// node.
bool UsbGadgetPort::Plug(std::string* error) {
  State& s = *state_;
  std::lock_guard guard(s.lock);
  if (s.plugged) return true;
  if (!WriteAttribute(s.gadget / "UDC", s.udc, error)) return false;
  const int fd = open(s.node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (error) *error = s.node + ": " + std::strerror(errno);
    WriteAttribute(s.gadget / "UDC", "\n", nullptr);
    return false;
  }
  s.fd = fd;
  s.plugged = true;
  ++s.generation;
  s.Wake();
  return true;
}

void UsbGadgetPort::Unplug() {
  State& s = *state_;
  {
    std::lock_guard guard(s.lock);
    if (!s.plugged) return;
    // The node goes away with the binding: close it first.
    s.CloseLocked();
    WriteAttribute(s.gadget / "UDC", "\n", nullptr);
    s.plugged = false;
  }
  s.Wake();
}

bool UsbGadgetPort::IsPlugged() const {
  std::lock_guard guard(state_->lock);
  return state_->plugged;
}

// The lock is held through the whole wait, so other callers may be held up by as much as
// kInputWaitMs. The call does nothing while no node is open. It retries on EAGAIN or EINTR until
// the 100 ms deadline, and any other error drops the report. If the host never reads, each report
// is dropped after about 100 ms.
void UsbGadgetPort::SendInput(const uint8_t* report, size_t length) {
  State& s = *state_;
  std::lock_guard guard(s.lock);
  if (s.fd < 0) return;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kInputWaitMs);
  for (;;) {
    if (write(s.fd, report, length) >= 0 || (errno != EAGAIN && errno != EINTR)) return;
    // The host has not taken the previous report yet (nobody has the node open, or it is busy).
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
            .count();
    if (left <= 0) return;
    pollfd p{s.fd, POLLOUT, 0};
    poll(&p, 1, static_cast<int>(left));
  }
}

// The wake makes Run poll again, now with or without the node.
void UsbGadgetPort::SetStalled(bool stalled) {
  {
    std::lock_guard guard(state_->lock);
    state_->stalled = stalled;
  }
  state_->Wake();
}

std::string UsbGadgetPort::Path() const { return state_->node; }
const std::string& UsbGadgetPort::Controller() const { return state_->udc; }
std::string UsbGadgetPort::GadgetFolder() const { return state_->gadget.string(); }

// udc is copied into the factory, so every port it makes uses the same controller.
PortFactory UsbGadgetPortFactory(std::string udc) {
  return [udc](const PortIdentity& identity, MousePort::OutputHandler onOutput,
               std::string* error) -> std::unique_ptr<MousePort> {
    return UsbGadgetPort::Create(udc, identity, std::move(onOutput), error);
  };
}

}  // namespace qm27::vmouse
