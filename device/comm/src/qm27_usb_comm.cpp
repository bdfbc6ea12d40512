/*
 * Talks to the QM27T mouse over a HID link: commands travel as output reports, and each is
 * confirmed by an input report carrying the same code byte. Public commands claim the link with
 * BeginCommand, run Exchange once per report, and release it with EndCommand. Exchange arms
 * expectedReply under replyLock, writes, then waits in ReadInputUntil until OnInputReport, which
 * parses every input report, stores the awaited reply and sets replyReceived. Parsed device state
 * stays in fields guarded by replyLock, and unrequested mode changes and key states are posted to
 * the notify window. SearchMice picks interfaces by their capability fingerprint.
 */
#include "qm27/comm/qm27_usb_comm.h"

#include <algorithm>

#include "qm27/bytes/le.h"
#include "trace.h"

namespace qm27 {

using namespace qm27::hid;

namespace {

// Report byte n of a command or reply lives at index n - 1 of its bytes.
constexpr size_t At(size_t reportByte) { return reportByte - 1; }

// Values for report byte 2 of a mode-info command; McuModeReached tests byte 2 against
// kMcuTestMode, so the two MCU values must stay distinct.
constexpr uint8_t kMcuTestMode = 0x84;
constexpr uint8_t kMcuNormalMode = 0x80;
constexpr uint8_t kSelectProfile = 0x08;
// Data bytes per flash report: bytes 4 to 7 hold at most four, so flash transfers are split into
// chunks of this size.
constexpr int kFlashChunk = 4;

// Picks the trace label of an input report from its code byte; it is used only for tracing.
const char* ReplyLabel(uint8_t code) {
  switch (code) {
    case kCodeFlashWrite: return "应答:Flash写";
    case kCodeFlashRead: return "应答:Flash读";
    case kCodeFlashErase: return "应答:Flash擦除";
    case kCodeModeInfo: return "应答:模式信息";
    case kCodeDpi: return "应答:DPI信息";
    case kCodeReportRate: return "应答:回报率信息";
    case kCodeVersion: return "应答:设备版本信息";
    default: return "input report";
  }
}

// Reply checks: sent and reply are report bytes 1..7.
bool PairEchoed(const CQM27USBComm::CommandBytes& sent, const CQM27USBComm::CommandBytes& reply) {
  // The reply is accepted if either packed pair, byte 3 or byte 4, comes back as it was sent.
  return reply[At(3)] == sent[At(3)] || reply[At(4)] == sent[At(4)];
}

bool ProfileSelected(const CQM27USBComm::CommandBytes& sent, const CQM27USBComm::CommandBytes& reply) {
  // Bits 4 and 5 of reply byte 4 hold the active profile and must equal the profile sent in byte
  // 3. Example: a reply byte 4 of 0x20 confirms profile 2.
  return ((reply[At(4)] >> 4) & 0x03) == sent[At(3)];
}

bool McuModeReached(const CQM27USBComm::CommandBytes& sent, const CQM27USBComm::CommandBytes& reply) {
  // Reply byte 4 bit 7 must be 1 after the test-mode command and 0 otherwise. Example: after the
  // normal-mode command, a reply byte 4 of 0x81 fails.
  int wanted = sent[At(2)] == kMcuTestMode ? 1 : 0;
  return ((reply[At(4)] >> 7) & 1) == wanted;
}

bool FlashAccepted(const CQM27USBComm::CommandBytes&, const CQM27USBComm::CommandBytes& reply) {
  // Only a nonzero status in reply byte 2 is required; the command bytes are not compared.
  return reply[At(2)] != 0;
}

bool FlashWritten(const CQM27USBComm::CommandBytes& sent, const CQM27USBComm::CommandBytes& reply) {
  // The low nibble of sent byte 3 is the chunk length n. The reply must carry a nonzero status and
  // echo those n data bytes from byte 4 onward.
  const size_t n = sent[At(3)] & 0x0F;
  return reply[At(2)] != 0 &&
         std::equal(reply.begin() + At(4), reply.begin() + At(4) + n, sent.begin() + At(4));
}

bool FlashOffsetEchoed(const CQM27USBComm::CommandBytes& sent, const CQM27USBComm::CommandBytes& reply) {
  // A read reply is matched only by the offset echoed in byte 2.
  return reply[At(2)] == sent[At(2)];
}

}  // namespace

// An interface counts as the mouse only if its version, usage page, usage, both report lengths,
// its single output value and its report ID all match; vendor and product IDs are not checked.
bool IsMouseInterface(const HidDeviceCaps& caps) {
  return caps.attributes.versionNumber == kMouseVersionNumber && caps.caps.usagePage == kMouseUsagePage &&
         caps.caps.usage == kMouseUsage && caps.caps.inputReportByteLength == kMouseReportLength &&
         caps.caps.outputReportByteLength == kMouseReportLength && caps.caps.numberOutputValueCaps == 1 &&
         caps.outputValueCaps[0].reportId == kMouseReportId;
}

// A negative reply timeout is clamped to zero, while the write timeout is kept as given. Both
// window message ids are registered here for PostToWindow.
CQM27USBComm::CQM27USBComm(int writeTimeoutMs, int replyTimeoutMs)
    : writeTimeoutMs_(writeTimeoutMs),
      replyTimeoutMs_(std::max(0, replyTimeoutMs)),
      keyStatusMessage_(RegisterMessage(kKeyStatusMessageName)),
      modeDpiChangeMessage_(RegisterMessage(kModeDpiChangeMessageName)) {}

CQM27USBComm::~CQM27USBComm() {
  // The reader thread calls OnInputReport of this class: stop it while the
  // object is still whole.
  Close();
}

// ------------------------------------------------------------ the commands

int CQM27USBComm::GetDeviceInfo() { return RunSingle("获取设备信息", {kCodeModeInfo, 0, 0, 0, 0, 0, 0}); }

int CQM27USBComm::GetVersion() { return RunSingle("获取设备版本信息", {kCodeVersion, 0, 0, 0, 0, 0, 0}); }

int CQM27USBComm::SetDpi(uint8_t mask, uint8_t pair01, uint8_t pair23) {
  return RunSingle("设置DPI", {kCodeDpi, mask, pair01, pair23, 0, 0, 0}, PairEchoed);
}

int CQM27USBComm::GetDpi() { return RunSingle("获取DPI", {kCodeDpi, 0, 0, 0, 0, 0, 0}); }

int CQM27USBComm::SetReportRate(uint8_t mask, uint8_t pair01, uint8_t pair23) {
  return RunSingle("设置回报率", {kCodeReportRate, mask, pair01, pair23, 0, 0, 0}, PairEchoed);
}

int CQM27USBComm::GetReportRate() { return RunSingle("读取回报率", {kCodeReportRate, 0, 0, 0, 0, 0, 0}); }

int CQM27USBComm::SetCustomMode(uint8_t profile) {
  // The mouse has four profiles; anything else is refused before it is sent.
  if (profile > 3) return Refuse(LinkFailure::kRefusedArgument);
  return RunSingle("设置自定义模式", {kCodeModeInfo, kSelectProfile, profile, 0, 0, 0, 0}, ProfileSelected);
}

int CQM27USBComm::SetMcuMode(bool test) {
  return RunSingle(test ? "MCU进入测试模式" : "MCU进入正常模式",
                   {kCodeModeInfo, test ? kMcuTestMode : kMcuNormalMode, 0, 0, 0, 0, 0}, McuModeReached);
}

int CQM27USBComm::FlashErase(uint8_t page) {
  // Sends the page together with its bitwise complement (page 3 goes with 0xFC) and a fixed byte
  // pattern; the reply needs only a nonzero status.
  return RunSingle("flash擦除", {kCodeFlashErase, page, static_cast<uint8_t>(~page), 0x55, 0xAA, 0x55, 0},
                   FlashAccepted);
}

namespace {
// A transfer must stay inside one page.
bool InsidePage(int offset, int count) {
  // The whole range from offset to offset + count must lie inside one page. Example: offset kPage
  // - 4 passes with count 4 and fails with count 5; count 0 passes at any valid offset.
  constexpr int kPage = static_cast<int>(kFlashPageSize);
  return offset >= 0 && offset < kPage && count >= 0 && offset + count <= kPage;
}
}  // namespace

int CQM27USBComm::FlashWrite(uint8_t page, int offset, int count, const uint8_t* data) {
  // The page travels in the high nibble of one byte: pages above 15 would
  // land on another page.
  if (!InsidePage(offset, count) || offset % kFlashChunk != 0 || page >= kFlashPageCount ||
      (count > 0 && data == nullptr))
    return Refuse(LinkFailure::kRefusedArgument);
  // Arguments are checked before the link is claimed, so a refused call sends nothing and leaves
  // busy untouched.
  if (!BeginCommand()) return 0;
  bool ok = true;
  // Sends one report per chunk of up to four bytes and stops at the first failed exchange, leaving
  // earlier chunks written. Example: page 2, offset 8, count 6 sends offset 8 with byte 0x24 and
  // four bytes, then offset 12 with 0x22 and two bytes.
  for (int k = 0; k < count && ok; k += kFlashChunk) {
    const int n = std::min(kFlashChunk, count - k);
    CommandBytes command{
        kCodeFlashWrite, static_cast<uint8_t>(offset + k), static_cast<uint8_t>((page << 4) | n), 0, 0, 0, 0};
    std::copy(data + k, data + k + n, command.begin() + At(4));
    ok = Exchange("Flash写", command, FlashWritten);
  }
  // Runs whether or not the transfer succeeded, so every path after BeginCommand releases the
  // link.
  EndCommand();
  return ok ? 1 : 0;
}

int CQM27USBComm::FlashRead(uint8_t page, int offset, int count, uint8_t* out) {
  if (!InsidePage(offset, count) || (count > 0 && out == nullptr))
    return Refuse(LinkFailure::kRefusedArgument);
  if (!BeginCommand()) return 0;
  bool ok = true;
  for (int k = 0; k < count && ok; k += kFlashChunk) {
    const int n = std::min(kFlashChunk, count - k);
    // Here byte 3 carries the chunk length alone, and the page travels whole in byte 4.
    CommandBytes command{
        kCodeFlashRead, static_cast<uint8_t>(offset + k), static_cast<uint8_t>(n), page, 0, 0, 0};
    CommandBytes reply{};
    ok = Exchange("Flash读", command, FlashOffsetEchoed, &reply);
    // A chunk's data is copied from reply byte 4 only after its reply passes the offset check;
    // after a failure the rest of out stays as it was.
    if (ok) std::copy(reply.begin() + At(4), reply.begin() + At(4) + n, out + k);
  }
  EndCommand();
  return ok ? 1 : 0;
}

// ------------------------------------------------------- protocol traffic

bool CQM27USBComm::BeginCommand() {
  // Claims the link atomically: busy changes from 0 to 1 only if it was 0, so a concurrent second
  // command fails with kBusy instead of interleaving reports. lastFailure_ is cleared only after
  // the claim succeeds.
  if (!IsOpen()) return Refuse(LinkFailure::kNotOpen);
  int idle = 0;
  if (!busy.compare_exchange_strong(idle, 1)) return Refuse(LinkFailure::kBusy);
  lastFailure_ = LinkFailure::kNone;
  return true;
}

int CQM27USBComm::Refuse(LinkFailure failure) {
  // Records why the call failed and returns 0, which callers that return bool read as false.
  lastFailure_ = failure;
  return 0;
}

void CQM27USBComm::SetTimeouts(int writeTimeoutMs, int replyTimeoutMs) {
  writeTimeoutMs_ = writeTimeoutMs;
  replyTimeoutMs_ = std::max(0, replyTimeoutMs);
}

void CQM27USBComm::EndCommand() {
  ReturnReading();  // reports between commands go to the reader thread again
  // busy is cleared last, after reading is handed back, so the next BeginCommand cannot start
  // while this command still holds the reading.
  busy = 0;
}

int CQM27USBComm::RunSingle(const char* label, const CommandBytes& command, ReplyCheck check) {
  if (!BeginCommand()) return 0;
  bool ok = Exchange(label, command, check);
  EndCommand();
  return ok ? 1 : 0;
}

bool CQM27USBComm::Exchange(const char* label, const CommandBytes& command, ReplyCheck check,
                            CommandBytes* replyOut) {
  HidReport report;
  // A command that does not format into exactly one mouse-sized report is refused before anything
  // is written.
  if (FormatReport(command.data(), command.size(), report, kMouseReportId) != kOk ||
      report.length != kMouseReportLength)
    return Refuse(LinkFailure::kRefusedArgument);

  {
    std::lock_guard guard(replyLock);
    // Armed before the write, because the reply can arrive as soon as the report is out;
    // OnInputReport matches incoming code bytes against this value.
    expectedReply = command[0];
    replyReceived = 0;  // a late reply of an earlier command must not end this wait
  }
  trace::Report(label, report.data, report.length);

  size_t written = 0;
  int result = Write(report.data, report.length, &written, writeTimeoutMs_);
  // A short write counts as a failure: it is traced as a timeout and recorded as a device error.
  // Disarming expectedReply keeps a stray reply from completing a command that is already over.
  if (result != kOk || written != report.length) {
    std::lock_guard guard(replyLock);
    expectedReply = 0;
    trace::ResultLine(result != kOk ? result : kErrTimeout);
    return Refuse(result != kOk ? LinkFailureOfResult(result) : LinkFailure::kDeviceError);
  }

  // This thread reads the reply itself and wakes the moment it is readable.
  ReadInputUntil(
      [this] {
        // The predicate is polled under replyLock, the same lock OnInputReport holds while it sets
        // replyReceived.
        std::lock_guard guard(replyLock);
        return replyReceived != 0;
      },
      replyTimeoutMs_);
  CommandBytes reply{};
  bool received;
  {
    std::lock_guard guard(replyLock);
    received = replyReceived != 0;
    // Disarming in the same locked step that reads the result keeps a reply that arrives after the
    // wait from being taken as this command's.
    expectedReply = 0;
    reply = awaitedReply_;
  }
  if (!received) {
    // A link whose reading ended has lost the device: the reply cannot come
    // (the read that failed closed the link and ended the wait at once).
    const bool gone = LostDevice() || !IsOpen() || !IsReaderRunning();
    trace::ResultLine(gone ? kErrDeviceNotConnected : kErrTimeout);
    return Refuse(gone ? LinkFailure::kGone : LinkFailure::kTimedOut);
  }
  // With no check, any reply with the right code is accepted; replyOut is filled only after a
  // passing check.
  if (check && !check(command, reply)) {
    trace::Line("reply check failed");
    return Refuse(LinkFailure::kBadReply);
  }
  if (replyOut) *replyOut = reply;
  return true;
}

// ------------------------------------------------------------ input reports

bool CQM27USBComm::OnInputReport(const uint8_t* report, size_t length) {
  // Reports of the wrong length or report ID are ignored but still answered with true, like every
  // other report.
  if (length != kMouseReportLength || report[0] != kMouseReportId) return true;
  CommandBytes bytes;
  std::copy(report + 1, report + kMouseReportLength, bytes.begin());
  const uint8_t code = bytes[0];
  trace::Report(ReplyLabel(code), report, length);

  bool postModeChange = false;
  bool postKeyStatus = false;
  uint16_t keys = 0;
  {
    std::lock_guard guard(replyLock);
    auto complete = [&] {
      replyReceived = 1;
      awaitedReply_ = bytes;
    };
    switch (code) {
      case kCodeFlashWrite:
      case kCodeFlashRead:
      case kCodeFlashErase:
      case kCodeDpi:
      case kCodeReportRate: {
        // Flash, DPI and rate replies are stored only while a command with that code is awaited;
        // otherwise they are dropped and dpiSteps and reportRates keep their values.
        if (expectedReply != code) break;
        replyBytes = bytes;
        uint8_t* steps = code == kCodeDpi ? dpiSteps : code == kCodeReportRate ? reportRates : nullptr;
        if (steps) {
          // Bytes 3 and 4 each pack two 4-bit values, low nibble first. Example: byte 3 = 0x21 and
          // byte 4 = 0x43 give steps 1, 2, 3, 4.
          steps[0] = bytes[At(3)] & 0x0F;
          steps[1] = bytes[At(3)] >> 4;
          steps[2] = bytes[At(4)] & 0x0F;
          steps[3] = bytes[At(4)] >> 4;
        }
        complete();
        break;
      }
      case kCodeModeInfo:
        // Mode info updates the active state whether or not it was requested; an unrequested one
        // is posted to the window. Example: byte 4 = 0x32 gives rate 2 and profile 3.
        replyBytes = bytes;
        activeRate = bytes[At(4)] & 0x03;
        activeProfile = (bytes[At(4)] >> 4) & 0x03;
        activeDpiStep = (bytes[At(5)] >> 4) & 0x07;
        if (expectedReply == kCodeModeInfo)
          complete();
        else
          postModeChange = true;
        break;
      case kCodeVersion:
        replyBytes = bytes;
        // The version is read as a little-endian 32-bit value from bytes 2 to 5 and is stored even
        // when it was not requested.
        versionInfo = ReadLe32(&bytes[At(2)]);
        if (expectedReply == kCodeVersion) complete();
        break;
      case kCodeKeyStatus:
        // Bytes 2 and 3 form the key bitmap, low byte first: 0x34 then 0x12 give 0x1234. Key
        // reports never complete a command.
        keyStatus = static_cast<uint16_t>(bytes[At(3)] << 8 | bytes[At(2)]);
        keys = keyStatus;
        postKeyStatus = true;
        break;
      default: break;
    }
  }
  // Posted, never sent: the reader thread must not wait for the window.
  if (postModeChange) PostToWindow(modeDpiChangeMessage_, 0);
  if (postKeyStatus) PostToWindow(keyStatusMessage_, keys);
  return true;
}

void CQM27USBComm::PostToWindow(uint32_t message, WParam wParam) {
  // Nothing is posted when no notify window is set.
  if (MessageTarget* window = GetNotifyWindow()) window->PostMessage(message, wParam, 0);
}

int CQM27USBComm::OnDeviceChange(WParam wParam, LParam lParam) {
  return CHIDCommMFC::OnDeviceChange(wParam, lParam);
}

// ------------------------------------------------------------- discovery

int CQM27USBComm::SearchMice(std::vector<MouseInterface>& out, bool firstOnly) {
  out.clear();
  std::vector<std::string> paths;
  // A failed listing is the only case that returns something other than kOk; finding no mouse
  // still returns kOk with out empty.
  if (EnumerateInterfaces(paths) != kOk) {
    lastFailure_ = LinkFailure::kSearchFailed;
    return kResultSearchFailed;
  }
  bool anyDenied = false;
  for (const auto& path : paths) {
    HidDeviceCaps caps{};
    if (!ProbeCaps(path, caps)) {
      // An interface that cannot be probed is skipped, but an access-denied error is remembered so
      // that an empty result is reported as a permission problem.
      anyDenied = anyDenied || GetLastError() == kErrAccessDenied;
      continue;
    }
    if (!IsMouseInterface(caps)) continue;
    out.push_back({path, caps});
    // firstOnly stops at the first match, so FindMouse gets the first good interface in
    // enumeration order.
    if (firstOnly) break;
  }
  // Finding any mouse means success even if other nodes were denied; with none found, denied takes
  // precedence over not found.
  lastFailure_ = !out.empty() ? LinkFailure::kNone
                 : anyDenied  ? LinkFailure::kNoPermission
                              : LinkFailure::kNoDevice;
  return kOk;
}

int CQM27USBComm::FindMice(std::vector<MouseInterface>& out) { return SearchMice(out, false); }

int CQM27USBComm::FindMouse(std::string& pathOut) {
  std::vector<MouseInterface> found;
  // pathOut is written only on success, so callers keep their old value on failure.
  if (SearchMice(found, true) != kOk || found.empty()) return 0;
  pathOut = found.front().path;
  return 1;
}

// ------------------------------------------------------ device state helpers

bool CQM27USBComm::IdentifyDevice(uint32_t expectedProductValue) {
  // Reads the version fresh from the mouse before comparing; a closed link or a failed read gives
  // false.
  return IsOpen() && GetVersion() == 1 && GetVersionInfo() == expectedProductValue;
}

// Stops at the first failed read, so the remaining state fields keep their older values.
bool CQM27USBComm::ReadDeviceState() { return GetDeviceInfo() == 1 && GetDpi() == 1 && GetReportRate() == 1; }

bool CQM27USBComm::WriteDeviceSettings(const uint8_t steps[4], const uint8_t rates[4], uint8_t profile) {
  // Applies DPI, then rate, then profile, with all four slots masked in, and stops at the first
  // failure, which can leave the mouse partly updated.
  return SetDpi(0x0F, PackNibbles(steps[0], steps[1]), PackNibbles(steps[2], steps[3])) == 1 &&
         SetReportRate(0x0F, PackNibbles(rates[0], rates[1]), PackNibbles(rates[2], rates[3])) == 1 &&
         SetCustomMode(profile) == 1;
}

// -------------------------------------------------------------- accessors

uint8_t CQM27USBComm::GetActiveRate() const {
  // Each accessor locks replyLock because OnInputReport writes these fields while handling input
  // reports.
  std::lock_guard guard(replyLock);
  return activeRate;
}

uint8_t CQM27USBComm::GetActiveDpiStep() const {
  std::lock_guard guard(replyLock);
  return activeDpiStep;
}

uint8_t CQM27USBComm::GetActiveProfile() const {
  std::lock_guard guard(replyLock);
  return activeProfile;
}

uint32_t CQM27USBComm::GetVersionInfo() const {
  std::lock_guard guard(replyLock);
  return versionInfo;
}

uint16_t CQM27USBComm::GetKeyStatus() const {
  std::lock_guard guard(replyLock);
  return keyStatus;
}

void CQM27USBComm::GetProfileSteps(uint8_t steps[4], uint8_t rates[4]) const {
  std::lock_guard guard(replyLock);
  std::copy(dpiSteps, dpiSteps + 4, steps);
  std::copy(reportRates, reportRates + 4, rates);
}

CQM27USBComm::CommandBytes CQM27USBComm::GetReplyBytes() const {
  std::lock_guard guard(replyLock);
  return replyBytes;
}

}  // namespace qm27
