// The QM27T mouse's command protocol on top of the HID transport.
//
// Every command is one 8-byte output report (report id 0xB3, command code,
// six argument bytes) answered by one 8-byte input report with the same
// code. Commands are synchronous for the caller and one is in flight at a
// time; a command reads its own reply on its caller's thread while the
// transport's reader thread stands aside, and between commands the reader
// thread reads. The same input path carries two unsolicited events, turned
// into the registered messages "KEYSTATUS_MSG" (which buttons are down) and
// "MODEDPICHANGE_MSG" (the user switched profile or DPI step on the mouse).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "qm27/comm/hid_comm.h"
#include "qm27/comm/link_failure.h"

namespace qm27 {

// The mouse's report: 8 bytes, report id first.
inline constexpr size_t kMouseReportLength = 8;
inline constexpr uint8_t kMouseReportId = 0xB3;
inline constexpr uint16_t kMouseUsagePage = 0xFFB3;
inline constexpr uint16_t kMouseUsage = 0x0001;
inline constexpr uint16_t kMouseVersionNumber = 0x0200;
// The product value the version command reports for the mice this tool is
// made for; the default skin's "ProductID" carries the same value.
inline constexpr uint32_t kMouseProductValue = 0x00000F27;
// Bytes in one flash page: the unit of erasing, and the most one transfer moves.
inline constexpr size_t kFlashPageSize = 256;
inline constexpr int kFlashPageCount = 16;
inline constexpr int kDefaultCommandTimeoutMs = 1000;

// Command and reply codes (report byte 1).
enum MouseCode : uint8_t {
  kCodeFlashWrite = 0x01,
  kCodeFlashRead = 0x02,
  kCodeFlashErase = 0x03,
  kCodeModeInfo = 0x20,
  kCodeDpi = 0x21,
  kCodeReportRate = 0x22,
  kCodeVersion = 0x23,
  kCodeKeyStatus = 0x24,
};

// Names of the registered messages posted to the notification target.
inline constexpr const char* kKeyStatusMessageName = "KEYSTATUS_MSG";
inline constexpr const char* kModeDpiChangeMessageName = "MODEDPICHANGE_MSG";

// The acceptance test that tells the mouse's interface from every other HID
// interface: version 0x0200, usage page 0xFFB3 usage 1, 8-byte input and
// output reports, one output value whose report id is 0xB3.
bool IsMouseInterface(const HidDeviceCaps& caps);

// Two 4-bit per-profile values in one byte: first in the low nibble.
inline uint8_t PackNibbles(uint8_t low, uint8_t high) {
  return static_cast<uint8_t>((low & 0x0F) | ((high & 0x0F) << 4));
}

class CQM27USBComm : public CHIDCommMFC {
 public:
  // Report bytes 1..7 (code and arguments, or reply code and data).
  using CommandBytes = std::array<uint8_t, 7>;

  struct MouseInterface {
    std::string path;
    HidDeviceCaps caps;
  };

  // The time-outs default to the product's 1000 ms; tests that sweep faults
  // pass short ones.
  explicit CQM27USBComm(int writeTimeoutMs = kDefaultCommandTimeoutMs,
                        int replyTimeoutMs = kDefaultCommandTimeoutMs);
  ~CQM27USBComm() override;

  // Every command returns 1 on success and 0 on failure; GetLastFailure
  // then tells why (not open, another command in flight, refused argument,
  // device gone, no reply in time, reply check failed).
  int GetDeviceInfo();
  int GetVersion();
  int SetDpi(uint8_t mask, uint8_t pair01, uint8_t pair23);
  int GetDpi();
  int SetReportRate(uint8_t mask, uint8_t pair01, uint8_t pair23);
  int GetReportRate();
  int SetCustomMode(uint8_t profile);
  int SetMcuMode(bool test);
  int FlashErase(uint8_t page);
  // Transfers stay within one page; writes start on a multiple of 4. Four
  // bytes travel per report.
  int FlashWrite(uint8_t page, int offset, int count, const uint8_t* data);
  int FlashRead(uint8_t page, int offset, int count, uint8_t* out);

  // 1 and the path of the first interface that passes IsMouseInterface, else
  // 0 (the callers test for 1 = found). Without a mouse, GetLastFailure
  // tells why: kNoDevice, kNoPermission when an interface could not be read
  // for want of permission, or kSearchFailed.
  int FindMouse(std::string& pathOut);
  // Every interface that passes, in enumeration order. Returns the transport
  // convention: 0 when the interfaces could be searched (out may be empty;
  // GetLastFailure then tells why as FindMouse does), -1 when enumeration
  // failed.
  int FindMice(std::vector<MouseInterface>& out);

  // Why the last command, search or sequence of this link failed; kNone
  // after a success. Safe to ask from any thread.
  LinkFailure GetLastFailure() const { return lastFailure_.load(); }

  // GetVersion, then the version value against the product value the
  // program expects.
  bool IdentifyDevice(uint32_t expectedProductValue);
  // GetDeviceInfo, GetDpi and GetReportRate; all must succeed.
  bool ReadDeviceState();
  // SetDpi, SetReportRate (mask 0x0F, the four profiles' values) and
  // SetCustomMode; stops at the first failure.
  bool WriteDeviceSettings(const uint8_t dpiSteps[4], const uint8_t reportRates[4], uint8_t activeProfile);

  bool OnInputReport(const uint8_t* report, size_t length) override;
  int OnDeviceChange(WParam wParam, LParam lParam) override;

  // Decoded reply fields.
  uint8_t GetActiveRate() const;
  uint8_t GetActiveDpiStep() const;
  uint8_t GetActiveProfile() const;
  uint32_t GetVersionInfo() const;
  uint16_t GetKeyStatus() const;
  void GetProfileSteps(uint8_t dpiSteps[4], uint8_t reportRates[4]) const;
  CommandBytes GetReplyBytes() const;

  // Takes effect from the next report sent (a quick probe, or a test that
  // shortens only the command it makes fail).
  void SetTimeouts(int writeTimeoutMs, int replyTimeoutMs);

 private:
  using ReplyCheck = bool (*)(const CommandBytes& sent, const CommandBytes& reply);

  bool BeginCommand();
  void EndCommand();
  // Records the reason and returns 0, the command methods' failure result.
  int Refuse(LinkFailure failure);
  // FindMice, or FindMouse when firstOnly; records why nothing was found.
  int SearchMice(std::vector<MouseInterface>& out, bool firstOnly);
  // The one path of all protocol traffic: builds and checks the report,
  // writes it, waits for the reply, applies the check, traces.
  bool Exchange(const char* label, const CommandBytes& command, ReplyCheck check,
                CommandBytes* replyOut = nullptr);
  int RunSingle(const char* label, const CommandBytes& command, ReplyCheck check = nullptr);
  void PostToWindow(uint32_t message, WParam wParam);

  std::atomic<int> writeTimeoutMs_;
  std::atomic<int> replyTimeoutMs_;
  std::atomic<LinkFailure> lastFailure_{LinkFailure::kNone};
  const uint32_t keyStatusMessage_;
  const uint32_t modeDpiChangeMessage_;

  std::atomic<int> busy{0};

  // Guards everything a report stores (on the reader thread, or on the
  // command's own thread while it reads its reply).
  mutable std::mutex replyLock;
  int replyReceived = 0;  // the awaited reply came; cleared as each report is sent
  uint32_t expectedReply = 0;
  CommandBytes replyBytes{};     // the last stored reply
  CommandBytes awaitedReply_{};  // the reply that completed the command in flight
  uint8_t activeProfile = 0;
  uint8_t activeRate = 0;
  uint8_t activeDpiStep = 0;
  uint8_t dpiSteps[4] = {};
  uint8_t reportRates[4] = {};
  uint32_t versionInfo = 0;
  uint16_t keyStatus = 0;
};

}  // namespace qm27
