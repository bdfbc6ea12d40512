/*
 * Plays the mouse's device side: Impl keeps the flash, settings and fault counters under one
 * mutex, and OnOutput is the port's handler for each command report. OnOutput counts the command
 * and applies unplug-at. It then lets Answer build the reply and change the state, stores the
 * settings, waits out the latency, and applies the drop and corrupt counters before SendInput.
 * Flash lives in memory and is written through to an optional flash file, while the profile, DPI
 * steps and rates go to a separate settings file. The port is the vhid socket, a port made by
 * Options::port, or a FailedPort carrying that factory's error, and Execute maps text lines onto
 * the public controls.
 */
#include "qm27/vmouse/virtual_mouse.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <sstream>

#include "qm27/bytes/le.h"
#include "qm27/vhid_server/vhid_server.h"

namespace qm27::vmouse {
namespace {

// Command and reply codes (byte 1).
constexpr uint8_t kFlashWrite = 0x01;
constexpr uint8_t kFlashRead = 0x02;
constexpr uint8_t kFlashErase = 0x03;
constexpr uint8_t kMode = 0x20;
constexpr uint8_t kDpi = 0x21;
constexpr uint8_t kRate = 0x22;
constexpr uint8_t kVersion = 0x23;
constexpr uint8_t kKeyStatus = 0x24;

// Sub-commands of kMode (byte 2).
constexpr uint8_t kModeInfo = 0x00;
constexpr uint8_t kModeSelectProfile = 0x08;
constexpr uint8_t kModeNormal = 0x80;
constexpr uint8_t kModeTest = 0x84;

constexpr size_t kFlashSize = kFlashPages * kFlashPageSize;

using Report = std::array<uint8_t, kReportSize>;

// Base 0 takes decimal, "0x" hex and leading-zero octal, so "0x0105" gives 261. The whole text
// must be consumed. A leading '-' is refused because strtoul would wrap it to a huge value. The
// copy is needed because a string_view need not end in a NUL.
bool ParseNumber(std::string_view text, unsigned long& value, int base = 0) {
  if (text.empty()) return false;
  std::string copy(text);
  char* end = nullptr;
  errno = 0;
  value = std::strtoul(copy.c_str(), &end, base);
  return errno == 0 && end && *end == '\0' && copy[0] != '-';
}

// The virtual HID socket as a port.
class SocketPort final : public MousePort {
 public:
  SocketPort(const std::string& path, const PortIdentity& identity, OutputHandler onOutput)
      : server_(path, Hello(identity), std::move(onOutput)) {}
  bool Plug(std::string* error) override { return server_.Plug(error); }
  void Unplug() override { server_.Unplug(); }
  bool IsPlugged() const override { return server_.IsPlugged(); }
  void SendInput(const uint8_t* report, size_t length) override { server_.SendInput(report, length); }
  void SetStalled(bool stalled) override { server_.SetStalled(stalled); }
  std::string Path() const override { return server_.SocketPath(); }

 private:
  // Only the ids and the descriptor go into the hello; the name shows up only in the socket path.
  static vhid::Hello Hello(const PortIdentity& identity) {
    vhid::Hello hello;
    hello.vendorId = identity.vendorId;
    hello.productId = identity.productId;
    hello.versionNumber = identity.versionNumber;
    hello.reportDescriptor = identity.reportDescriptor;
    return hello;
  }
  vhid::Server server_;
};

// Stands in for a port that could not be made: plugging it in fails with the reason.
class FailedPort final : public MousePort {
 public:
  explicit FailedPort(std::string reason) : reason_(std::move(reason)) {}
  // Every Plug reports the factory's reason again; the other calls do nothing and Path is empty.
  bool Plug(std::string* error) override {
    if (error) *error = reason_;
    return false;
  }
  void Unplug() override {}
  bool IsPlugged() const override { return false; }
  void SendInput(const uint8_t*, size_t) override {}
  void SetStalled(bool) override {}
  std::string Path() const override { return {}; }

 private:
  std::string reason_;
};

}  // namespace

// One report id plus seven 8-bit fields each way makes the 8-byte kReportSize report. The
// function-local static is built once, on first use.
const std::vector<uint8_t>& ReportDescriptor() {
  static const std::vector<uint8_t> descriptor = {0x06, 0xB3,      0xFF,  // usage page 0xFFB3
                                                  0x09, 0x01,             // usage 1
                                                  0xA1, 0x01,             // collection (application)
                                                  0x85, kReportId,        //   report id
                                                  0x09, 0x02,             //   usage 2
                                                  0x15, 0x00,             //   logical minimum 0
                                                  0x26, 0xFF,      0x00,  //   logical maximum 255
                                                  0x75, 0x08,             //   report size 8
                                                  0x95, 0x07,             //   report count 7
                                                  0x81, 0x02,  //   input (data, variable, absolute)
                                                  0x09, 0x03,  //   usage 3
                                                  0x91, 0x02,  //   output (data, variable, absolute)
                                                  0xC0};       // end collection
  return descriptor;
}

struct VirtualMouse::Impl {
  Options options;
  std::unique_ptr<MousePort> server;

  // Guards every field below it. The port is called both with and without it held.
  mutable std::mutex lock;
  std::condition_variable stopWake;  // cuts a reply latency short when the mouse goes
  bool stopping = false;
  // A new mouse's flash is all 0xFF, which is erased.
  std::vector<uint8_t> flash = std::vector<uint8_t>(kFlashSize, 0xFF);
  int flashFd = -1;
  // The settings bytes last known to be on disk; StoreSettings compares against them to skip
  // needless writes.
  std::array<uint8_t, 9> savedSettings{};
  MouseState state;
  // Counts only reports of the right length and id, the one that triggers unplug-at included.
  uint64_t commands = 0;
  uint64_t unplugAt = 0;
  uint64_t dropAt = 0;
  std::chrono::milliseconds latency{0};
  int dropCount = 0;
  int corruptCount = 0;

  // stopping is set and waiters are woken first, so an OnOutput sleeping in a latency returns
  // without replying. The port must go before the lock, the flash and the rest of the state,
  // because its thread runs OnOutput against them.
  ~Impl() {
    {
      std::lock_guard guard(lock);
      stopping = true;
    }
    stopWake.notify_all();
    server.reset();  // stops the thread that calls OnOutput before the state goes
    if (flashFd >= 0) close(flashFd);
  }

  // An empty file gets the erased image, a file of exactly kFlashSize is read in, and a file of
  // any other size is refused without being touched. The descriptor stays open in flashFd for
  // write-through, and the settings are loaded only once the flash file works.
  bool LoadFlash(std::string* error) {
    if (options.flashFile.empty()) return true;
    const std::string& file = options.flashFile;
    int fd = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) {
      if (error) *error = file + ": " + std::strerror(errno);
      if (fd >= 0) close(fd);
      return false;
    }
    bool ok;
    if (st.st_size == 0) {  // a new mouse: erased flash
      ok = pwrite(fd, flash.data(), kFlashSize, 0) == static_cast<ssize_t>(kFlashSize);
    } else if (st.st_size == static_cast<off_t>(kFlashSize)) {
      ok = pread(fd, flash.data(), kFlashSize, 0) == static_cast<ssize_t>(kFlashSize);
    } else {
      close(fd);
      if (error)
        *error = file + ": " + std::to_string(st.st_size) + " bytes, a flash file has " +
                 std::to_string(kFlashSize) + " (left untouched)";
      return false;
    }
    if (!ok) {
      if (error) *error = file + ": " + std::strerror(errno);
      close(fd);
      return false;
    }
    flashFd = fd;
    LoadSettings();
    return true;
  }

  // Active profile, DPI steps and report rates survive a restart as well, in
  // "<flash file>.settings": profile, four DPI steps, four report rates.
  std::string SettingsFile() const {
    return options.flashFile.empty() ? std::string() : options.flashFile + ".settings";
  }

  // Byte 0 is the profile, bytes 1 to 4 the DPI steps and bytes 5 to 8 the rates. Profile 2, steps
  // {1,1,3,1} and rates all 3 give {2,1,1,3,1,3,3,3,3}.
  std::array<uint8_t, 9> SettingsBytes() const {
    std::array<uint8_t, 9> bytes{static_cast<uint8_t>(state.activeProfile)};
    std::copy(state.dpiSteps.begin(), state.dpiSteps.end(), bytes.begin() + 1);
    std::copy(state.reportRates.begin(), state.reportRates.end(), bytes.begin() + 5);
    return bytes;
  }

  void LoadSettings() {
    std::array<uint8_t, 9> bytes{};
    std::ifstream in(SettingsFile(), std::ios::binary);
    // The file must hold exactly 9 bytes; the peek refuses anything longer.
    if (!in.read(reinterpret_cast<char*>(bytes.data()), bytes.size()) || in.peek() != EOF) return;
    // The profile must be under 4, and every step and rate must fit a nibble (under 16).
    const bool valid =
        bytes[0] < 4 && std::all_of(bytes.begin() + 1, bytes.end(), [](uint8_t b) { return b < 16; });
    if (!valid) return;  // a damaged file: factory settings
    state.activeProfile = bytes[0];
    std::copy(bytes.begin() + 1, bytes.begin() + 5, state.dpiSteps.begin());
    std::copy(bytes.begin() + 5, bytes.end(), state.reportRates.begin());
    // Recording what was loaded stops the next StoreSettings from rewriting the same bytes.
    savedSettings = bytes;
  }

  // A reply latency is a promise about the device, not a minimum: without
  // this the kernel's default timer slack adds tens of microseconds to every
  // reply. Per thread, so set on the thread that serves the commands.
  static void UsePreciseTimers() {
    // A thread_local flag makes the prctl call once per thread.
    thread_local bool done = false;
    if (!done) {
      prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
      done = true;
    }
  }

  // Writes the settings when they changed (new file, then rename: never half a file).
  void StoreSettings() {
    // Nothing is written without a flash file or when nothing changed. A failed write leaves
    // savedSettings as it was, so the next call tries again. Callers hold the lock.
    const auto bytes = SettingsBytes();
    if (SettingsFile().empty() || bytes == savedSettings) return;
    const std::string temp = SettingsFile() + ".tmp";
    {
      std::ofstream out(temp, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
      if (!out.flush()) return;
    }
    if (std::rename(temp.c_str(), SettingsFile().c_str()) == 0) savedSettings = bytes;
  }

  // Writes flash bytes through to the file so they survive a restart.
  void StoreFlash(size_t offset, size_t length) {
    // Write errors are ignored; the copy in memory stays the one the mouse answers from.
    if (flashFd >= 0) (void)!pwrite(flashFd, flash.data() + offset, length, static_cast<off_t>(offset));
  }

  // Byte 2 echoes the sub-command. Byte 4 is the rate's low 2 bits, the profile shifted left by 4,
  // and 0x80 in test mode. Byte 5 is the DPI step's low 3 bits shifted left by 4. Profile 1, rate
  // 3, step 5 in normal mode give r[4]=0x13 and r[5]=0x50.
  Report ModeReport(uint8_t echo) const {
    const int profile = state.activeProfile;
    Report r{kReportId, kMode, echo};
    r[4] = static_cast<uint8_t>((state.reportRates[profile] & 0x03) | (profile << 4) |
                                (state.testMode ? 0x80 : 0));
    r[5] = static_cast<uint8_t>((state.dpiSteps[profile] & 0x07) << 4);
    return r;
  }

  // values[first] goes in the low nibble and the next value in the high one, so {1,3} gives 0x31.
  static uint8_t Pair(const std::array<uint8_t, 4>& values, int first) {
    return static_cast<uint8_t>((values[first] & 0x0F) | ((values[first + 1] & 0x0F) << 4));
  }

  // Sets the profiles named in mask from two nibble pairs; reply shows all four.
  static Report Nibbles(uint8_t code, const uint8_t* command, std::array<uint8_t, 4>& values) {
    const uint8_t mask = command[2];
    for (int i = 0; i < 4; ++i) {
      if (!(mask & (1 << i))) continue;
      const uint8_t pair = command[3 + i / 2];
      values[i] = (i % 2) ? pair >> 4 : pair & 0x0F;
    }
    return Report{kReportId, code, mask, Pair(values, 0), Pair(values, 2)};
  }

  // Byte 2 is the offset, the high nibble of byte 3 the page and its low nibble the count (1 to
  // 4), and bytes 4 onward the data. Byte 3 equal to 0x23 means page 2, count 3. Only test mode
  // writes, and the bytes must fit inside the page. The reply echoes bytes 3 to 7, with byte 2 set
  // to 1 on success and 0 when refused.
  Report FlashWriteReply(const uint8_t* c) {
    Report r{kReportId, kFlashWrite, 0, c[3], c[4], c[5], c[6], c[7]};
    const size_t page = c[3] >> 4, count = c[3] & 0x0F, offset = c[2];
    if (!state.testMode || page >= kFlashPages || count == 0 || count > 4 || offset + count > kFlashPageSize)
      return r;  // refused: status 0
    const size_t at = page * kFlashPageSize + offset;
    std::memcpy(&flash[at], c + 4, count);
    StoreFlash(at, count);
    r[2] = 1;
    return r;
  }

  // Byte 2 is the offset, byte 3 the count and byte 4 the page. The reply echoes the count; a
  // refusal puts the complement of the offset in byte 2 (offset 5 gives 0xFA), and a success puts
  // the offset itself there, followed by the data.
  Report FlashReadReply(const uint8_t* c) {
    const size_t offset = c[2], count = c[3], page = c[4];
    Report r{kReportId, kFlashRead, static_cast<uint8_t>(~offset), c[3]};
    if (!state.testMode || page >= kFlashPages || count == 0 || count > 4 || offset + count > kFlashPageSize)
      return r;  // refused: the offset does not come back
    r[2] = static_cast<uint8_t>(offset);
    std::memcpy(&r[4], &flash[page * kFlashPageSize + offset], count);
    return r;
  }

  Report FlashEraseReply(const uint8_t* c) {
    Report r{kReportId, kFlashErase, 0, c[2], c[3]};
    const size_t page = c[2];
    // The key is the complement of the page in byte 3 and then 0x55, 0xAA, 0x55; for page 3, byte
    // 3 must be 0xFC.
    const bool keyOk = c[3] == static_cast<uint8_t>(~c[2]) && c[4] == 0x55 && c[5] == 0xAA && c[6] == 0x55;
    if (!state.testMode || !keyOk || page >= kFlashPages) return r;
    std::memset(&flash[page * kFlashPageSize], 0xFF, kFlashPageSize);
    StoreFlash(page * kFlashPageSize, kFlashPageSize);
    r[2] = 1;
    return r;
  }

  // The mouse's answer to one command; false for commands it does not know.
  bool Answer(const uint8_t* c, Report& reply) {
    switch (c[1]) {
      case kFlashWrite: reply = FlashWriteReply(c); return true;
      case kFlashRead: reply = FlashReadReply(c); return true;
      case kFlashErase: reply = FlashEraseReply(c); return true;
      case kMode:
        if (c[2] == kModeSelectProfile && c[3] < 4) state.activeProfile = c[3];
        if (c[2] == kModeTest) state.testMode = true;
        if (c[2] == kModeNormal) state.testMode = false;
        reply = ModeReport(c[2]);
        return true;
      case kDpi: reply = Nibbles(kDpi, c, state.dpiSteps); return true;
      case kRate: reply = Nibbles(kRate, c, state.reportRates); return true;
      case kVersion:
        reply = Report{kReportId, kVersion};
        WriteLe32(&reply[2], options.productValue);
        return true;
      default: return false;
    }
  }

  // A reply that fails whatever check the host makes on it.
  static void Corrupt(Report& r) {
    for (size_t i = 2; i < r.size(); ++i) r[i] = static_cast<uint8_t>(~r[i]);
    if (r[1] == kFlashErase) r[2] = 0;
  }

  // The state changes from Answer and StoreSettings take effect even when the reply is later lost
  // to drop-at or the drop counter. Unplug is called with the lock held, so the port's Unplug must
  // not call back into this object.
  void OnOutput(const uint8_t* data, size_t length) {
    if (length != kReportSize || data[0] != kReportId) return;
    // The latency runs from the command's arrival, so the mouse's own work
    // (flash and settings files) is part of it, as on a real device.
    const auto arrived = std::chrono::steady_clock::now();
    UsePreciseTimers();
    Report reply;
    std::chrono::milliseconds delay;
    {
      std::lock_guard guard(lock);
      ++commands;
      if (unplugAt != 0 && commands == unplugAt) {
        unplugAt = 0;
        server->Unplug();
        return;
      }
      if (!Answer(data, reply)) return;
      StoreSettings();
      if (dropAt != 0 && commands == dropAt) {
        dropAt = 0;
        return;
      }
      delay = latency;
    }
    // wait_until releases the lock while it waits, so the controls and other commands can go ahead
    // during a latency.
    std::unique_lock guard(lock);
    // The predicate turns true once stopping is set, which abandons the reply. Because the
    // deadline counts from arrival, processing that takes longer than the latency adds no extra
    // wait.
    if (delay.count() > 0 && stopWake.wait_until(guard, arrived + delay, [this] { return stopping; })) return;
    // The drop and corrupt counters are read after the wait, so a change made during a latency
    // applies to the reply that is waiting.
    if (dropCount > 0) {
      --dropCount;
      return;
    }
    if (corruptCount > 0) {
      --corruptCount;
      Corrupt(reply);
    }
    server->SendInput(reply.data(), reply.size());
  }
};

// Every profile starts at DPI step 1 and rate 3, and Start may replace these with stored settings.
VirtualMouse::VirtualMouse(Options options) : impl_(std::make_unique<Impl>()) {
  impl_->options = std::move(options);
  impl_->state.dpiSteps = {1, 1, 1, 1};
  impl_->state.reportRates = {3, 3, 3, 3};
  const Options& o = impl_->options;
  const PortIdentity identity{o.name, o.vendorId, o.productId, o.versionNumber, ReportDescriptor()};
  Impl* impl = impl_.get();
  // The handler holds a raw pointer to Impl; this is sound because Impl's destructor destroys the
  // port before anything else.
  MousePort::OutputHandler onOutput = [impl](const uint8_t* data, size_t length) {
    impl->OnOutput(data, length);
  };
  if (o.port) {
    std::string error;
    impl_->server = o.port(identity, std::move(onOutput), &error);
    // server is never null, so Start's Plug reports the factory's error.
    if (!impl_->server) impl_->server = std::make_unique<FailedPort>(error);
  } else {
    impl_->server = std::make_unique<SocketPort>(o.folder + "/" + o.name + std::string(vhid::kSocketSuffix),
                                                 identity, std::move(onOutput));
  }
}

VirtualMouse::~VirtualMouse() = default;

bool VirtualMouse::Start(std::string* error) {
  {
    std::lock_guard guard(impl_->lock);
    // The flash is loaded only once; calling Start again just plugs the mouse in.
    if (impl_->flashFd < 0 && !impl_->LoadFlash(error)) return false;
  }
  return Plug(error);
}

std::string VirtualMouse::SocketPath() const { return impl_->server->Path(); }

void VirtualMouse::Press(uint16_t buttonMask) {
  std::lock_guard guard(impl_->lock);
  impl_->state.keyMask = buttonMask;
  Report r{kReportId, kKeyStatus};
  // The mask goes little-endian into bytes 2 and 3, so 0x0105 is sent as 05 01.
  WriteLe16(&r[2], buttonMask);
  impl_->server->SendInput(r.data(), r.size());
}

void VirtualMouse::Release() { Press(0); }

bool VirtualMouse::SelectProfile(int profile) {
  if (profile < 0 || profile > 3) return false;
  std::lock_guard guard(impl_->lock);
  impl_->state.activeProfile = profile;
  // The settings are stored before the report, and the mode report's echo byte is 0 because no
  // command asked for it.
  impl_->StoreSettings();
  const Report r = impl_->ModeReport(0);
  impl_->server->SendInput(r.data(), r.size());
  return true;
}

bool VirtualMouse::SelectDpiStep(int step) {
  if (step < 0 || step > 7) return false;
  std::lock_guard guard(impl_->lock);
  // Only the active profile's step changes.
  impl_->state.dpiSteps[impl_->state.activeProfile] = static_cast<uint8_t>(step);
  impl_->StoreSettings();
  const Report r = impl_->ModeReport(0);
  impl_->server->SendInput(r.data(), r.size());
  return true;
}

bool VirtualMouse::Plug(std::string* error) { return impl_->server->Plug(error); }
void VirtualMouse::Unplug() { impl_->server->Unplug(); }
bool VirtualMouse::IsPlugged() const { return impl_->server->IsPlugged(); }

void VirtualMouse::SetReplyLatency(std::chrono::milliseconds latency) {
  std::lock_guard guard(impl_->lock);
  impl_->latency = latency;
}

void VirtualMouse::DropReplies(int count) {
  std::lock_guard guard(impl_->lock);
  // A new count replaces the old one; zero or a negative count drops nothing.
  impl_->dropCount = count;
}

void VirtualMouse::CorruptReplies(int count) {
  std::lock_guard guard(impl_->lock);
  impl_->corruptCount = count;
}

void VirtualMouse::SetStalled(bool stalled) { impl_->server->SetStalled(stalled); }

void VirtualMouse::UnplugAtCommand(uint64_t k) {
  std::lock_guard guard(impl_->lock);
  // OnOutput fires on an exact match with the command counter, so a k that has already gone by
  // never fires.
  impl_->unplugAt = k;
}

void VirtualMouse::DropReplyAtCommand(uint64_t k) {
  std::lock_guard guard(impl_->lock);
  impl_->dropAt = k;
}

uint64_t VirtualMouse::CommandsReceived() const {
  std::lock_guard guard(impl_->lock);
  return impl_->commands;
}

MouseState VirtualMouse::State() const {
  std::lock_guard guard(impl_->lock);
  return impl_->state;
}

std::vector<uint8_t> VirtualMouse::FlashPage(size_t page) const {
  if (page >= kFlashPages) return {};
  std::lock_guard guard(impl_->lock);
  auto begin = impl_->flash.begin() + static_cast<long>(page * kFlashPageSize);
  return std::vector<uint8_t>(begin, begin + kFlashPageSize);
}

std::string VirtualMouse::Execute(std::string_view line, bool* quit) {
  // The line is split on whitespace into at most three words; a third word is an error, and an
  // empty line gives "ok".
  std::istringstream in{std::string(line)};
  std::string word, argument, extra;
  in >> word >> argument >> extra;
  if (word.empty()) return "ok";
  if (!extra.empty()) return "error: too many words";
  unsigned long n = 0;
  const bool hasNumber = ParseNumber(argument, n);
  // hasNumber needs the whole argument to parse, and needsNumber also sets an upper bound.
  auto needsNumber = [&](unsigned long max) { return hasNumber && n <= max; };

  if (word == "press") {
    if (!needsNumber(0xFFFF)) return "error: press needs a button mask 0..0xFFFF";
    Press(static_cast<uint16_t>(n));
  } else if (word == "release" && argument.empty()) {
    Release();
  } else if (word == "profile") {
    if (!needsNumber(3)) return "error: profile needs 0..3";
    SelectProfile(static_cast<int>(n));
  } else if (word == "dpi") {
    if (!needsNumber(7)) return "error: dpi needs a step 0..7";
    SelectDpiStep(static_cast<int>(n));
  } else if (word == "unplug" && argument.empty()) {
    Unplug();
  } else if (word == "plug" && argument.empty()) {
    std::string error;
    if (!Plug(&error)) return "error: " + error;
  } else if (word == "latency") {
    if (!needsNumber(60000)) return "error: latency needs milliseconds 0..60000";
    SetReplyLatency(std::chrono::milliseconds(n));
  } else if (word == "drop" || word == "corrupt") {
    // The cap of 1000000 keeps the cast to int in range.
    if (!needsNumber(1000000)) return "error: " + word + " needs a count";
    word == "drop" ? DropReplies(static_cast<int>(n)) : CorruptReplies(static_cast<int>(n));
  } else if ((word == "stall" || word == "unstall") && argument.empty()) {
    SetStalled(word == "stall");
  } else if (word == "unplug-at") {
    // unplug-at and drop-at accept any number, since 0 switches them off.
    if (!hasNumber) return "error: unplug-at needs a command number (0: off)";
    UnplugAtCommand(n);
  } else if (word == "drop-at") {
    if (!hasNumber) return "error: drop-at needs a command number (0: off)";
    DropReplyAtCommand(n);
  } else if (word == "commands" && argument.empty()) {
    return std::to_string(CommandsReceived());
  } else if (word == "status" && argument.empty()) {
    // A freshly started, plugged mouse gives "plugged=1 test=0 profile=0 dpi=1,1,1,1 rate=3,3,3,3
    // keys=0 commands=0", with keys in decimal.
    const MouseState s = State();
    std::ostringstream out;
    out << "plugged=" << (IsPlugged() ? 1 : 0) << " test=" << (s.testMode ? 1 : 0)
        << " profile=" << s.activeProfile << " dpi=" << int(s.dpiSteps[0]) << ',' << int(s.dpiSteps[1]) << ','
        << int(s.dpiSteps[2]) << ',' << int(s.dpiSteps[3]) << " rate=" << int(s.reportRates[0]) << ','
        << int(s.reportRates[1]) << ',' << int(s.reportRates[2]) << ',' << int(s.reportRates[3])
        << " keys=" << s.keyMask << " commands=" << CommandsReceived();
    return out.str();
  } else if (word == "quit" && argument.empty()) {
    if (quit) *quit = true;
  } else {
    // The error quotes the whole line, arguments included.
    return "error: unknown command \"" + std::string(line) + "\"";
  }
  return "ok";
}

}  // namespace qm27::vmouse
