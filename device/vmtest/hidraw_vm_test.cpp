// The device link on a real kernel: the virtual mouse as a USB HID gadget on
// dummy_hcd, bound by usbhid, reached through its /dev/hidrawN node, with
// udevd announcing plug and unplug. Runs as root inside the test VM
// (scripts/vm/run.sh, driven by run_in_vm.sh), which loads dummy_hcd with
// two controllers: the mouse sits on dummy_udc.0 and a decoy, a gadget with
// the mouse's ids and version but another usage page, on dummy_udc.1.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "image_test_util.h"
#include "mouse_fixture.h"
#include "qm27/comm/qm27_usb_comm.h"
#include "qm27/hid/hid_platform.h"
#include "qm27/image/device_programming.h"
#include "qm27/msg/message.h"
#include "qm27/testsupport/recording_target.h"
#include "qm27/vmouse/usb_gadget.h"
#include "qm27/vmouse/virtual_mouse.h"

namespace qm27 {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testsupport::RecordingTarget;
using testsupport::WaitUntil;

// The mouse and the decoy sit on separate controllers of dummy_hcd.
constexpr const char* kMouseController = "dummy_udc.0";
constexpr const char* kDecoyController = "dummy_udc.1";
// Only the usage page tells the decoy from the mouse, so IsMouseInterface must reject it on that
// alone.
constexpr uint16_t kDecoyUsagePage = 0xFF00;
// usbhid enumerates a bound gadget within 1-5 s; leave room on a slow VM.
constexpr auto kEnumeration = 20s;
// Each flash read or write command moves four bytes, so one image page takes kImagePageSize / 4
// commands.
constexpr uint64_t kPageCommands = kImagePageSize / 4;
// A read of the whole image is five pages of read commands plus two further commands; an unchanged
// re-apply must send exactly this many.
constexpr uint64_t kReadImageCommands = 2 + 5 * kPageCommands;

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// One measured figure, on a line of its own for the run's summary.
void Figure(const std::string& name, double value, const char* unit) {
  // Flushed at once so the line is not held in stdout's buffer when output goes to a pipe or file.
  std::printf("vm-figure: %s = %.0f %s\n", name.c_str(), value, unit);
  std::fflush(stdout);
}

// The mouse's descriptor with another usage page: everything else passes.
std::vector<uint8_t> DecoyDescriptor() {
  // Bytes 1 and 2 are the data of the descriptor's leading two-byte Usage Page item,
  // little-endian: 0xFF00 becomes 00 FF.
  std::vector<uint8_t> descriptor = vmouse::ReportDescriptor();
  descriptor[1] = kDecoyUsagePage & 0xFF;
  descriptor[2] = kDecoyUsagePage >> 8;
  return descriptor;
}

// Returns the first /dev/hidraw node whose probed top-level usage page matches. Other paths are
// skipped, and the result is empty when enumeration fails or nothing matches.
std::string HidrawNodeWithUsagePage(uint16_t usagePage) {
  std::vector<std::string> paths;
  if (hid::EnumerateInterfaces(paths) != 0) return {};
  for (const auto& path : paths) {
    HidDeviceCaps caps;
    if (path.rfind("/dev/hidraw", 0) == 0 && hid::ProbeCaps(path, caps) && caps.caps.usagePage == usagePage)
      return path;
  }
  return {};
}

// Output of a command line, or empty when it cannot run.
std::string OutputOf(const std::string& command) {
  std::string out;
  // popen runs the command through the shell and output is gathered to end of file; a command that
  // cannot start leaves out empty.
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
    pclose(pipe);
  }
  return out;
}

// The mouse and the decoy, made once for all tests.
class GadgetMouse : public ::testing::Test {
 protected:
  // Runs once before the suite. Failures are stored in startError_ rather than asserted, so each
  // test's SetUp fails with the reason. The decoy is made only if the mouse started. Both must get
  // hidraw nodes before the enumeration figure is printed.
  static void SetUpTestSuite() {
    char pattern[] = "/tmp/qm27t-vm-test-XXXXXX";
    // mkdtemp replaces the XXXXXX in pattern and returns pattern.
    folder_ = mkdtemp(pattern);
    vmouse::Options options;
    options.name = "qm27t-vm-test";
    options.flashFile = folder_ + "/flash.bin";
    // The port factory puts the mouse on the first controller as a USB gadget.
    options.port = vmouse::UsbGadgetPortFactory(kMouseController);
    mouse_ = new vmouse::VirtualMouse(options);
    std::string error;
    startError_ = mouse_->Start(&error) ? std::string() : "mouse: " + error;
    if (startError_.empty()) {
      const vmouse::PortIdentity decoy{"qm27t-vm-decoy", vmouse::kVendorId, vmouse::kProductId,
                                       vmouse::kVersionNumber, DecoyDescriptor()};
      // The decoy is a bare gadget port whose callback ignores host output. It is released to a
      // raw pointer so it lives for the whole suite and is deleted in TearDownTestSuite; Create
      // alone does not plug it.
      decoy_ = vmouse::UsbGadgetPort::Create(
                   kDecoyController, decoy, [](const uint8_t*, size_t) {}, &error)
                   .release();
      if (!decoy_ || !decoy_->Plug(&error)) startError_ = "decoy: " + error;
    }
    // Timing starts once both gadgets are bound and plugged.
    const auto start = Clock::now();
    if (startError_.empty() && !WaitForMouseNode()) startError_ = "the gadget mouse never got a hidraw node";
    if (startError_.empty() &&
        !WaitUntil([] { return !HidrawNodeWithUsagePage(kDecoyUsagePage).empty(); }, kEnumeration))
      startError_ = "the decoy never got a hidraw node";
    if (startError_.empty()) Figure("enumeration of the gadget mouse", MsSince(start), "ms");
  }

  static void TearDownTestSuite() {
    // The decoy goes first, then the mouse; errors while removing the temporary folder are
    // ignored.
    delete decoy_;
    delete mouse_;
    decoy_ = nullptr;
    mouse_ = nullptr;
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  // Runs before each test. Earlier tests unplug and replug, so this waits for the mouse's node to
  // be back.
  void SetUp() override {
    ASSERT_TRUE(startError_.empty()) << startError_;
    ASSERT_TRUE(mouse_->IsPlugged());
    ASSERT_TRUE(WaitForMouseNode());
  }

  static bool WaitForMouseNode() {
    return WaitUntil([] { return !MouseNode().empty(); }, kEnumeration);
  }
  // Uses the product's own finder, so the node is whatever the link accepts as the mouse, or empty
  // when there is none.
  static std::string MouseNode() {
    CQM27USBComm finder;
    std::string path;
    return finder.FindMouse(path) ? path : std::string();
  }

  // A link opened the way the main window opens it: found, then watched on
  // a target whose dispatch thread runs its device-change handling.
  struct WatchedLink {
    // Both time-outs are timeoutMs. The handler passes device-change messages from the target's
    // dispatch thread to the link, which is how the link closes on unplug and reopens on plug.
    // opened stays -1 when no mouse is found; otherwise it holds OpenWatched's result, 0 on
    // success.
    explicit WatchedLink(int timeoutMs = kDefaultCommandTimeoutMs) : link(timeoutMs, timeoutMs) {
      target.SetHandler([this](uint32_t message, WParam w, LParam l) -> MessageResult {
        return message == kWmDeviceChange ? link.OnDeviceChange(w, l) : 0;
      });
      std::string path;
      if (link.FindMouse(path)) opened = link.OpenWatched(path, &target);
    }
    // The target stops before the link closes, so no device-change handling runs against a closing
    // link.
    ~WatchedLink() {
      target.Stop();
      link.Close();
    }
    // After a replug, being open is not enough: the reader thread must be running too.
    bool Connected() const { return link.IsOpen() && link.IsReaderRunning(); }
    CQM27USBComm link;
    RecordingTarget target;
    int opened = -1;
  };

  // Shared by all tests of the suite; mouse_ and decoy_ are owned here and freed in
  // TearDownTestSuite.
  static inline std::string folder_;
  static inline std::string startError_;
  static inline vmouse::VirtualMouse* mouse_ = nullptr;
  static inline vmouse::UsbGadgetPort* decoy_ = nullptr;
};

TEST_F(GadgetMouse, EnumerationFindsTheMouseAndRefusesTheDecoy) {
  CQM27USBComm link;
  std::vector<CQM27USBComm::MouseInterface> mice;
  ASSERT_EQ(link.FindMice(mice), 0);
  // Only the mouse is accepted, though the decoy shares its ids and version.
  ASSERT_EQ(mice.size(), 1u);
  EXPECT_EQ(mice[0].path.rfind("/dev/hidraw", 0), 0u) << mice[0].path;
  EXPECT_EQ(mice[0].caps.attributes.vendorId, vmouse::kVendorId);
  EXPECT_EQ(mice[0].caps.attributes.productId, vmouse::kProductId);
  EXPECT_EQ(mice[0].caps.attributes.versionNumber, kMouseVersionNumber);

  // The decoy has the same ids and version, from the same kind of USB parent.
  const std::string decoy = HidrawNodeWithUsagePage(kDecoyUsagePage);
  ASSERT_FALSE(decoy.empty());
  HidDeviceCaps caps;
  ASSERT_TRUE(hid::ProbeCaps(decoy, caps));
  EXPECT_EQ(caps.attributes.vendorId, vmouse::kVendorId);
  EXPECT_EQ(caps.attributes.versionNumber, kMouseVersionNumber);
  EXPECT_EQ(caps.caps.inputReportByteLength, 8);
  // The decoy fails on its usage page alone.
  EXPECT_FALSE(IsMouseInterface(caps));
  EXPECT_NE(decoy, mice[0].path);
}

TEST_F(GadgetMouse, CapabilitiesComeFromTheKernelsDescriptor) {
  const std::string node = MouseNode();
  hid::HidAttributes attributes;
  std::vector<uint8_t> descriptor;
  ASSERT_EQ(hid::ReadReportDescriptor(node, attributes, descriptor), hid::kOk);
  // The kernel hands back the descriptor byte for byte.
  EXPECT_EQ(descriptor, vmouse::ReportDescriptor());

  HidDeviceCaps caps;
  ASSERT_TRUE(hid::ProbeCaps(node, caps));
  EXPECT_EQ(caps.caps.usagePage, kMouseUsagePage);
  EXPECT_EQ(caps.caps.usage, kMouseUsage);
  EXPECT_EQ(caps.caps.inputReportByteLength, 8);
  EXPECT_EQ(caps.caps.outputReportByteLength, 8);
  EXPECT_EQ(caps.caps.numberOutputValueCaps, 1);
  EXPECT_EQ(caps.outputValueCaps[0].reportId, kMouseReportId);
  EXPECT_TRUE(IsMouseInterface(caps));

  // The open link reads the same block through its own handle.
  CQM27USBComm link;
  ASSERT_EQ(link.OpenWithReader(node), 0);
  HidDeviceCaps opened;
  ASSERT_EQ(link.GetCaps(opened), 0);
  EXPECT_EQ(opened.caps.usagePage, kMouseUsagePage);
  EXPECT_EQ(link.GetInputReportLength(), 8);
  link.Close();
}

TEST_F(GadgetMouse, EveryCommandOverTheNode) {
  CQM27USBComm link;
  ASSERT_EQ(link.OpenWithReader(MouseNode()), 0);
  EXPECT_TRUE(link.IdentifyDevice(vmouse::kDefaultProductValue));
  EXPECT_EQ(link.GetVersionInfo(), vmouse::kDefaultProductValue);

  // PackNibbles(2, 5) and PackNibbles(0, 7) give steps 2,5,0,7 for profiles 0..3, as read back
  // below. SetCustomMode(1) makes profile 1 active, so its step 5 and rate 1 become the active
  // ones.
  ASSERT_EQ(link.SetDpi(0x0F, PackNibbles(2, 5), PackNibbles(0, 7)), 1);
  ASSERT_EQ(link.SetReportRate(0x0F, PackNibbles(3, 1), PackNibbles(2, 0)), 1);
  ASSERT_EQ(link.SetCustomMode(1), 1);
  ASSERT_EQ(link.GetDpi(), 1);
  ASSERT_EQ(link.GetReportRate(), 1);
  ASSERT_EQ(link.GetDeviceInfo(), 1);
  uint8_t steps[4], rates[4];
  link.GetProfileSteps(steps, rates);
  EXPECT_EQ(std::vector<uint8_t>(steps, steps + 4), (std::vector<uint8_t>{2, 5, 0, 7}));
  EXPECT_EQ(std::vector<uint8_t>(rates, rates + 4), (std::vector<uint8_t>{3, 1, 2, 0}));
  EXPECT_EQ(link.GetActiveProfile(), 1);
  EXPECT_EQ(link.GetActiveDpiStep(), 5);
  EXPECT_EQ(link.GetActiveRate(), 1);
  EXPECT_EQ(mouse_->State().activeProfile, 1);

  // Flash: refused outside test mode, erased, written and read back inside.
  std::vector<uint8_t> page(kFlashPageSize), read(kFlashPageSize);
  // The pattern varies along the page, so a four-byte block written at the wrong offset shows up
  // in the comparison.
  for (size_t i = 0; i < page.size(); ++i) page[i] = static_cast<uint8_t>(i * 7 + 1);
  // Before test mode the erase returns 0: the mouse refuses it.
  EXPECT_EQ(link.FlashErase(7), 0);
  ASSERT_EQ(link.SetMcuMode(true), 1);
  ASSERT_EQ(link.FlashErase(7), 1);
  ASSERT_EQ(link.FlashRead(7, 0, kFlashPageSize, read.data()), 1);
  EXPECT_EQ(read, std::vector<uint8_t>(kFlashPageSize, 0xFF));
  const auto start = Clock::now();
  ASSERT_EQ(link.FlashWrite(7, 0, kFlashPageSize, page.data()), 1);
  // kFlashPageSize / 4 write commands, one round trip each.
  Figure("one page written (64 round trips)", MsSince(start), "ms");
  ASSERT_EQ(link.FlashRead(7, 0, kFlashPageSize, read.data()), 1);
  EXPECT_EQ(read, page);
  // The mouse's own flash matches too, not only the link's read-back.
  EXPECT_EQ(mouse_->FlashPage(7), page);
  ASSERT_EQ(link.SetMcuMode(false), 1);
  EXPECT_FALSE(mouse_->State().testMode);
  link.Close();
}

TEST_F(GadgetMouse, TheMousesOwnEventsBecomeMessages) {
  WatchedLink w;
  ASSERT_EQ(w.opened, 0);
  // Message ids registered by name; the link posts these to the target for the mouse's key-status
  // and mode reports.
  const uint32_t keyStatus = RegisterMessage(kKeyStatusMessageName);
  const uint32_t modeChange = RegisterMessage(kModeDpiChangeMessageName);
  mouse_->Press(0x0105);
  ASSERT_TRUE(w.target.WaitForCount(keyStatus, 1));
  EXPECT_EQ(w.target.MessagesOf(keyStatus)[0].wParam, 0x0105u);
  mouse_->Release();
  mouse_->SelectProfile(2);
  // Only the mode message is awaited; GetDeviceInfo then reads the active profile from the mouse.
  ASSERT_TRUE(w.target.WaitForCount(modeChange, 1));
  ASSERT_EQ(w.link.GetDeviceInfo(), 1);
  EXPECT_EQ(w.link.GetActiveProfile(), 2);
}

TEST_F(GadgetMouse, ApplyProgramsThePagesAndAReApplyConverges) {
  CQM27USBComm link;
  ASSERT_EQ(link.OpenWithReader(MouseNode()), 0);
  DeviceImage image;
  auto start = Clock::now();
  ASSERT_TRUE(ReadImage(link, image));
  Figure("read of the five pages", MsSince(start), "ms");

  ProfileSet profiles = test::FactoryProfiles();
  auto store = test::EmptyStore();
  const uint8_t ctrlC = test::AddMacro(*store, {{0xA2, false, 0}, {0x43, false, 100}, {0x43, true, 0}});
  test::Assign(profiles[0], 3, 9);         // double click
  test::Assign(profiles[1], 4, 1, ctrlC);  // macro
  profiles[2].currentDpiLevel = 4;
  DeviceState state;
  // 2 is the active profile handed to BuildImage; state holds the settings WriteState sends.
  ASSERT_TRUE(BuildImage(profiles, *store, 2, image, state).ok);

  start = Clock::now();
  ProgrammingProgress last;
  ASSERT_TRUE(WriteImage(link, image, [&](const ProgrammingProgress& p) { last = p; }));
  ASSERT_TRUE(WriteState(link, state));
  Figure("full apply", MsSince(start), "ms");
  // Each erased page is written back; pages 0, 1 and 5 change at least, because of the edits
  // above.
  EXPECT_EQ(last.pagesWritten, last.pagesErased);
  EXPECT_GE(last.pagesWritten, 3);  // pages 0, 1 and 5 at least
  EXPECT_TRUE(test::FlashEquals(*mouse_, image));
  EXPECT_EQ(test::StateOf(*mouse_), state);

  const uint64_t before = mouse_->CommandsReceived();
  start = Clock::now();
  ASSERT_TRUE(WriteImage(link, image, [&](const ProgrammingProgress& p) { last = p; }));
  Figure("unchanged re-apply (five page reads)", MsSince(start), "ms");
  // With nothing changed the apply only reads, five pages with none erased or written, using
  // exactly kReadImageCommands commands.
  EXPECT_EQ(mouse_->CommandsReceived() - before, kReadImageCommands);
  EXPECT_EQ(last, (ProgrammingProgress{5, 0, 0}));
  link.Close();
}

TEST_F(GadgetMouse, UnplugWhileACommandWaitsThenReplugReopens) {
  WatchedLink w;
  ASSERT_EQ(w.opened, 0);
  // The very next command unplugs the mouse, so GetVersion's reply never comes.
  mouse_->UnplugAtCommand(mouse_->CommandsReceived() + 1);
  const auto start = Clock::now();
  EXPECT_EQ(w.link.GetVersion(), 0);
  // The failure must come within two command time-outs plus slack.
  EXPECT_LT(MsSince(start), 2 * kDefaultCommandTimeoutMs + 500);
  EXPECT_FALSE(mouse_->IsPlugged());
  // The link closes through the device-change message, not through the failed command.
  ASSERT_TRUE(WaitUntil([&] { return !w.link.IsOpen(); }, kEnumeration));
  EXPECT_EQ(w.link.GetVersion(), 0);  // closed: fails at once

  const auto plugged = Clock::now();
  ASSERT_TRUE(mouse_->Plug());
  ASSERT_TRUE(WaitUntil([&] { return w.Connected(); }, kEnumeration));
  Figure("replug until the watched link re-opened", MsSince(plugged), "ms");
  EXPECT_EQ(w.link.GetVersion(), 1);
  EXPECT_EQ(w.link.GetVersionInfo(), vmouse::kDefaultProductValue);
}

TEST_F(GadgetMouse, UnplugWhileTheApplyProgramsPageFive) {
  WatchedLink w;
  ASSERT_EQ(w.opened, 0);
  DeviceImage image;
  ASSERT_TRUE(ReadImage(w.link, image));
  // XOR with 0x5A flips 32 code bytes of the first button record, so the settings page differs
  // from the mouse's.
  for (size_t i = 0; i < 32; ++i) image.settingsPage.buttonRecords[0].codes[i % 9][i % 2] ^= 0x5A;
  // Test mode, four unchanged pages read, page 5 read and erased, then half of its writes.
  const uint64_t k = 1 + 4 * kPageCommands + kPageCommands + 1 + kPageCommands / 2;
  // k is counted from the command count now, so the unplug lands halfway through page 5's writes.
  mouse_->UnplugAtCommand(mouse_->CommandsReceived() + k);
  const auto start = Clock::now();
  EXPECT_FALSE(WriteImage(w.link, image));
  EXPECT_LT(MsSince(start), 60000);
  EXPECT_FALSE(mouse_->IsPlugged());
  ASSERT_TRUE(WaitUntil([&] { return !w.link.IsOpen(); }, kEnumeration));
  // The mouse's flash stops short of the new image.
  EXPECT_FALSE(test::FlashEquals(*mouse_, image));  // page 5 only half written

  ASSERT_TRUE(mouse_->Plug());
  ASSERT_TRUE(WaitUntil([&] { return w.Connected(); }, kEnumeration));
  // A full apply after the replug completes the half-written page.
  ASSERT_TRUE(WriteImage(w.link, image));
  EXPECT_TRUE(test::FlashEquals(*mouse_, image));
}

TEST_F(GadgetMouse, PlugWatchSeesUnplugAndPlugThroughUdev) {
  WatchedLink w;
  ASSERT_EQ(w.opened, 0);
  // Counts the device-change messages whose wParam is the given event.
  auto count = [&](uintptr_t event) {
    size_t n = 0;
    for (const auto& m : w.target.MessagesOf(kWmDeviceChange)) n += m.wParam == event;
    return n;
  };
  mouse_->Unplug();
  // The unplug arrives as a remove-complete device change announced through udev.
  ASSERT_TRUE(WaitUntil([&] { return count(hid::kDeviceRemoveComplete) >= 1; }, kEnumeration));
  ASSERT_TRUE(WaitUntil([&] { return !w.link.IsOpen(); }, kEnumeration));
  EXPECT_TRUE(MouseNode().empty());
  ASSERT_TRUE(mouse_->Plug());
  ASSERT_TRUE(WaitUntil([&] { return count(hid::kDeviceArrival) >= 1; }, kEnumeration));
  ASSERT_TRUE(WaitUntil([&] { return w.Connected(); }, kEnumeration));
  EXPECT_EQ(w.link.GetDeviceInfo(), 1);
}

TEST_F(GadgetMouse, TheUdevRuleTagsTheMouseNodeOnly) {
  // settle waits until udevd has handled its queued events; the output is discarded.
  OutputOf("udevadm settle --timeout=30");  // udevd has seen the nodes as they are now
  const std::string mouse = MouseNode();
  const std::string decoy = HidrawNodeWithUsagePage(kDecoyUsagePage);
  ASSERT_FALSE(decoy.empty());
  auto tagged = [](const std::string& node) {
    // udevadm test replays the rules for an add of the node's sysfs device and prints TAGS=, while
    // udevadm info gives the tags udevd actually applied. The two must agree.
    const std::string syspath = "/sys/class/hidraw/" + fs::path(node).filename().string();
    const std::string test = OutputOf("udevadm test --action=add " + syspath + " 2>/dev/null");
    const std::string live = OutputOf("udevadm info --query=property --name=" + node);
    const bool byTest = test.find("TAGS=") != std::string::npos &&
                        test.find(":uaccess:", test.find("TAGS=")) != std::string::npos;
    const bool byUdevd = live.find(":uaccess:") != std::string::npos;
    EXPECT_EQ(byTest, byUdevd) << node << "\n" << live;
    return byTest;
  };
  EXPECT_TRUE(tagged(mouse)) << mouse;
  EXPECT_FALSE(tagged(decoy)) << decoy;
}

TEST_F(GadgetMouse, AStalledMouseHoldsWritesAndTheLinkStaysUsable) {
  const std::string node = MouseNode();
  // The raw 8-byte version command: report id, code, then six zero bytes.
  const uint8_t version[8] = {kMouseReportId, kCodeVersion};
  mouse_->SetStalled(true);

  // How long the kernel holds a plain blocking write once the gadget's
  // queue of unread reports is full.
  const int fd = open(node.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  int taken = 0;
  double held = 0;
  int heldErrno = 0;
  // Writes until one is held for at least a command's time-out, comes up short or fails. taken
  // counts the writes accepted at once and held is the first held write's duration. After 32
  // attempts held stays 0 and the check below fails.
  for (int i = 0; i < 32 && held == 0; ++i) {
    const auto start = Clock::now();
    const ssize_t n = write(fd, version, sizeof version);
    const double took = MsSince(start);
    if (n == static_cast<ssize_t>(sizeof version) && took < kDefaultCommandTimeoutMs) {
      ++taken;
      continue;
    }
    held = took;
    // errno is kept only when the write failed; a slow but complete write records 0.
    heldErrno = n < 0 ? errno : 0;
  }
  close(fd);
  Figure("reports a stalled gadget takes before the kernel holds writes", taken, "reports");
  Figure("kernel hold of one write on the stalled node", held, "ms");
  std::printf("vm-figure: the held write ended with %s\n", heldErrno ? std::strerror(heldErrno) : "success");
  EXPECT_GT(held, kDefaultCommandTimeoutMs);  // longer than a command's time-out

  // The link with the product's time-outs: each command answers "timed out"
  // within its write time-out, also while its predecessor's report is held.
  CQM27USBComm link;
  ASSERT_EQ(link.OpenWithReader(node), 0);
  // The second command goes out while the first one's report is still held by the kernel.
  for (int i = 0; i < 2; ++i) {
    const auto start = Clock::now();
    EXPECT_EQ(i == 0 ? link.GetVersion() : link.GetDeviceInfo(), 0);
    const double took = MsSince(start);
    Figure("stalled command " + std::to_string(i + 1) + " answered after", took, "ms");
    EXPECT_EQ(link.GetLastError(), hid::kErrTimeout);
    // Bounded by the link's own write time-out plus slack.
    EXPECT_LT(took, kDefaultCommandTimeoutMs + 700);  // far below the kernel's hold
  }

  // The mouse reads again: the held report goes out, and the next command works.
  mouse_->SetStalled(false);
  const auto start = Clock::now();
  // Once unstalled, the mouse reads the held report, and the link's next command gets its reply.
  EXPECT_EQ(link.GetDeviceInfo(), 1);
  Figure("first command after the stall", MsSince(start), "ms");
  EXPECT_TRUE(link.ReadDeviceState());
  link.Close();
}

}  // namespace
}  // namespace qm27
