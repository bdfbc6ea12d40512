// A virtual QM27T mouse served over the virtual HID wire format: the
// device side of the mouse's 8-byte command protocol, 16 flash pages kept in
// a file, DPI steps, report rates and the active profile, unsolicited
// key-status and mode-change reports, and faults to inject (latency, lost or
// corrupted replies, stall, unplug at a given command). Thread-safe; the
// controls are also available as command words (Execute) for the
// qm27t-vmouse program.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "qm27/comm/qm27_usb_comm.h"

namespace qm27::vmouse {

// What the version command reports unless told otherwise.
inline constexpr uint32_t kDefaultProductValue = qm27::kMouseProductValue;
inline constexpr uint16_t kVendorId = 0x1209;
inline constexpr uint16_t kProductId = 0xB327;
inline constexpr uint16_t kVersionNumber = 0x0200;
inline constexpr size_t kFlashPages = 16;
inline constexpr size_t kReportSize = 8;
inline constexpr uint8_t kReportId = 0xB3;
inline constexpr const char* kDefaultName = "qm27t";

// The mouse's report descriptor: usage page 0xFFB3, usage 1, report id 0xB3,
// 7 data bytes in and out as one value each.
const std::vector<uint8_t>& ReportDescriptor();

// Where the mouse is plugged in: by default the virtual HID socket; a USB
// gadget port (usb_gadget.h) puts the same mouse on a USB device controller.
// The port hands each output report to the handler on its own thread.
class MousePort {
 public:
  using OutputHandler = std::function<void(const uint8_t* report, size_t length)>;
  virtual ~MousePort() = default;
  virtual bool Plug(std::string* error) = 0;
  virtual void Unplug() = 0;
  virtual bool IsPlugged() const = 0;
  virtual void SendInput(const uint8_t* report, size_t length) = 0;
  // Stalled: output reports stay unread, so a host's writes back up.
  virtual void SetStalled(bool stalled) = 0;
  virtual std::string Path() const = 0;
};

// What a port presents to the host.
struct PortIdentity {
  std::string name;
  uint16_t vendorId = 0;
  uint16_t productId = 0;
  uint16_t versionNumber = 0;
  std::vector<uint8_t> reportDescriptor;
};
// Null with a reason when the port cannot be made; Start then fails with it.
using PortFactory = std::function<std::unique_ptr<MousePort>(const PortIdentity&, MousePort::OutputHandler,
                                                             std::string* error)>;

struct Options {
  std::string folder;               // virtual-device folder
  std::string name = kDefaultName;  // socket file "<folder>/<name>.vhid"
  std::string flashFile;            // empty: flash lives in memory only
  uint32_t productValue = kDefaultProductValue;
  uint16_t vendorId = kVendorId;
  uint16_t productId = kProductId;
  uint16_t versionNumber = kVersionNumber;
  PortFactory port;  // empty: the socket "<folder>/<name>.vhid"
};

// A snapshot of the mouse's settings.
struct MouseState {
  bool testMode = false;
  int activeProfile = 0;
  std::array<uint8_t, 4> dpiSteps{};     // per profile
  std::array<uint8_t, 4> reportRates{};  // per profile
  uint16_t keyMask = 0;
};

class VirtualMouse {
 public:
  explicit VirtualMouse(Options options);
  ~VirtualMouse();
  VirtualMouse(const VirtualMouse&) = delete;
  VirtualMouse& operator=(const VirtualMouse&) = delete;

  // Loads (or creates) the flash file and plugs the mouse in.
  bool Start(std::string* error = nullptr);
  std::string SocketPath() const;  // the port's path: socket file or gadget node

  // The user's hands on the mouse.
  void Press(uint16_t buttonMask);  // key-status report with the mask
  void Release();                   // key-status report with no button down
  bool SelectProfile(int profile);  // 0-3, sends a mode-change report
  bool SelectDpiStep(int step);     // 0-7 for the active profile, sends a mode-change report

  // Cable and faults.
  bool Plug(std::string* error = nullptr);
  void Unplug();
  bool IsPlugged() const;
  void SetReplyLatency(std::chrono::milliseconds latency);
  void DropReplies(int count);     // the next count replies are not sent
  void CorruptReplies(int count);  // the next count replies fail the host's checks
  void SetStalled(bool stalled);   // stop reading commands (host writes time out)
  // Unplug when command number k (counted from 1 since start) arrives,
  // without answering it; 0 switches this off. Fires once.
  void UnplugAtCommand(uint64_t k);
  // Carry out command number k (counted like UnplugAtCommand) but lose its
  // reply; 0 switches this off. Fires once.
  void DropReplyAtCommand(uint64_t k);

  // What the mouse has seen and holds.
  uint64_t CommandsReceived() const;
  MouseState State() const;
  std::vector<uint8_t> FlashPage(size_t page) const;

  // One command word line ("press 0x0105", "profile 2", "status", ...).
  // Returns "ok", the asked value, or "error: ..."; quit is set by "quit".
  std::string Execute(std::string_view line, bool* quit = nullptr);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace qm27::vmouse
