/*
 * Drives a VirtualMouse from the host's side, the way a host would. Each fixture starts a mouse on
 * a temporary folder and flash file, then opens a Host on the mouse's socket path. The two
 * exchange 8-byte reports built by Cmd: commands go to the mouse as output reports, and replies or
 * unsolicited events come back as input reports read by Host::Receive. Fault controls on the mouse
 * (dropped, corrupted or delayed replies, a stall, an unplug at a chosen command) are set before
 * the host command they should hit. The last tests run the standalone program, found through
 * QM27T_RUNTIME_DIR, through its command line and control socket.
 */
#include "qm27/vmouse/virtual_mouse.h"

#include <gtest/gtest.h>

#include "qm27/fs/testsupport.h"
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "qm27/hid/hid_platform.h"

// posix_spawn in the program test passes this on, so the spawned program sees the test's
// environment.
extern char** environ;

namespace qm27::vmouse {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Report = std::vector<uint8_t>;
namespace fs = std::filesystem;

// The shared temporary folder, with the folder as a string as these tests use it.
class TempFolder {
 public:
  const std::string& Path() const { return path_; }

 private:
  qm27::testing::TempFolder folder_;
  // path_ is initialised from folder_, so folder_ must stay declared first, because members are
  // initialised in declaration order.
  std::string path_ = folder_.path().string();
};

// The host's end: one open interface and a command/reply helper.
class Host {
 public:
  // EXPECT rather than ASSERT, since an ASSERT cannot return from a constructor; a failed open is
  // reported and the test goes on.
  explicit Host(const std::string& path) {
    EXPECT_EQ(hid::HidDevice::Open(path, hid::kAccessRead | hid::kAccessWrite, device_), hid::kOk);
  }
  int Send(const Report& command) {
    size_t written;
    // Write waits at most 1000 ms and returns a hid:: code, kErrTimeout when the mouse does not
    // take the report (see the stall test); written is not checked.
    return device_->Write(command.data(), command.size(), written, 1000);
  }
  // Next input report, or an empty one with the result in *result.
  Report Receive(int timeoutMs = 1000, int* result = nullptr) {
    // Eight bytes, the input report length checked in the acceptance test.
    uint8_t buffer[8];
    size_t received = 0;
    int r = device_->Read(buffer, sizeof buffer, received, timeoutMs);
    if (result) *result = r;
    // Any failure, a time-out included, yields an empty report, so callers detect "nothing came"
    // with empty() and learn the cause only through result.
    return r == hid::kOk ? Report(buffer, buffer + received) : Report{};
  }
  // Takes the next input report as the reply, so an unsolicited key-status or mode report arriving
  // first would be returned instead.
  Report Command(const Report& command) {
    EXPECT_EQ(Send(command), hid::kOk);
    return Receive();
  }

 private:
  std::unique_ptr<hid::HidDevice> device_;
};

// Builds an 8-byte output report: report id 0xB3, the command code, then the arguments, with the
// rest zero. Cmd(0x23) gives B3 23 00 00 00 00 00 00. Callers pass at most six arguments, the room
// left after id and code.
Report Cmd(uint8_t code, std::initializer_list<uint8_t> args = {}) {
  Report r(8, 0);
  r[0] = 0xB3;
  r[1] = code;
  size_t i = 2;
  for (uint8_t a : args) r[i++] = a;
  return r;
}

// Command 0x20 with 0x84 enters test mode and with 0x80 leaves it; the tests read the flag as bit
// 0x80 of reply byte 4.
const Report kTestMode = Cmd(0x20, {0x84});
const Report kNormalMode = Cmd(0x20, {0x80});
// Erases page 5: the byte after the page is its bitwise complement (0x05 → 0xFA), followed by 55
// AA 55. The refusal test rejects a wrong complement and page 16.
const Report kEraseFive = Cmd(0x03, {0x05, 0xFA, 0x55, 0xAA, 0x55});

class VirtualMouseTest : public ::testing::Test {
 protected:
  TempFolder folder_;
  // Fixed for the fixture, so each StartMouse reopens the same image and its ".settings"
  // companion.
  std::string flashFile_ = folder_.Path() + "/flash.bin";
  std::unique_ptr<VirtualMouse> mouse_;
  std::unique_ptr<Host> host_;

  void SetUp() override { StartMouse(); }

  // The host is reset before the mouse, so the interface is closed before its mouse goes. A fresh
  // mouse is then built on the same folder and flash file.
  void StartMouse(uint32_t product = kDefaultProductValue) {
    host_.reset();
    mouse_.reset();
    Options options;
    options.folder = folder_.Path();
    options.flashFile = flashFile_;
    options.productValue = product;
    mouse_ = std::make_unique<VirtualMouse>(options);
    std::string error;
    ASSERT_TRUE(mouse_->Start(&error)) << error;
    host_ = std::make_unique<Host>(mouse_->SocketPath());
  }
};

TEST_F(VirtualMouseTest, PassesTheMouseAcceptanceFigures) {
  hid::HidDeviceCaps caps;
  ASSERT_TRUE(hid::ProbeCaps(mouse_->SocketPath(), caps));
  EXPECT_EQ(caps.attributes.versionNumber, 0x0200);
  EXPECT_EQ(caps.caps.usagePage, 0xFFB3);
  EXPECT_EQ(caps.caps.usage, 1);
  EXPECT_EQ(caps.caps.inputReportByteLength, 8);
  EXPECT_EQ(caps.caps.outputReportByteLength, 8);
  EXPECT_EQ(caps.caps.numberOutputValueCaps, 1);
  EXPECT_EQ(caps.outputValueCaps[0].reportId, 0xB3);
  // With no name in Options, the socket is qm27t.vhid in the folder.
  EXPECT_EQ(mouse_->SocketPath(), folder_.Path() + "/qm27t.vhid");
}

TEST_F(VirtualMouseTest, VersionReplyCarriesTheProductValue) {
  // The reply carries the product value little-endian in bytes 2..5: 0x12345678 comes back as 78
  // 56 34 12, and the default gives 27 0F in the low bytes.
  EXPECT_EQ(host_->Command(Cmd(0x23)), (Report{0xB3, 0x23, 0x27, 0x0F, 0, 0, 0, 0}));
  StartMouse(0x12345678);
  EXPECT_EQ(host_->Command(Cmd(0x23)), (Report{0xB3, 0x23, 0x78, 0x56, 0x34, 0x12, 0, 0}));
}

TEST_F(VirtualMouseTest, FlashCommandsAreRefusedOutsideTestMode) {
  // Write command: byte 2 is the offset in the page, and byte 3 packs the page in its high nibble
  // and the byte count in its low one (0x54: page 5, four bytes), followed by the data. A refusal
  // answers 0 in byte 2.
  EXPECT_EQ(host_->Command(Cmd(0x01, {0x00, 0x54, 1, 2, 3, 4}))[2], 0);
  // Read command: offset, count, page. A refused read does not echo the offset in byte 2.
  EXPECT_NE(host_->Command(Cmd(0x02, {0x00, 0x04, 0x05}))[2], 0x00);  // offset does not come back
  EXPECT_EQ(host_->Command(kEraseFive)[2], 0);
  // Nothing reached the flash, and page 5 still holds the erased value 0xFF throughout.
  EXPECT_EQ(mouse_->FlashPage(5), Report(256, 0xFF));
}

TEST_F(VirtualMouseTest, ProgramsAndReadsAPageInTestMode) {
  EXPECT_TRUE(host_->Command(kTestMode)[4] & 0x80);
  EXPECT_NE(host_->Command(kEraseFive)[2], 0);
  // 64 writes of four bytes fill page 5 so that each byte equals its offset. Each reply echoes the
  // four data bytes in bytes 4..7.
  for (int offset = 0; offset < 256; offset += 4) {
    const uint8_t o = static_cast<uint8_t>(offset);
    Report reply = host_->Command(Cmd(0x01, {o, 0x54, o, uint8_t(o + 1), uint8_t(o + 2), uint8_t(o + 3)}));
    ASSERT_NE(reply[2], 0) << offset;
    ASSERT_EQ(Report(reply.begin() + 4, reply.end()),
              (Report{o, uint8_t(o + 1), uint8_t(o + 2), uint8_t(o + 3)}));
  }
  Report reply = host_->Command(Cmd(0x02, {0x10, 0x04, 0x05}));
  // The reply echoes offset and count in bytes 2 and 3 and the data from byte 4 on; the page is
  // not echoed.
  EXPECT_EQ(reply, (Report{0xB3, 0x02, 0x10, 0x04, 0x10, 0x11, 0x12, 0x13}));
  EXPECT_EQ(mouse_->FlashPage(5)[255], 255);
  // Writes to page 5 leave page 4 erased.
  EXPECT_EQ(mouse_->FlashPage(4), Report(256, 0xFF));

  EXPECT_NE(host_->Command(kEraseFive)[2], 0);
  EXPECT_EQ(mouse_->FlashPage(5), Report(256, 0xFF));
  EXPECT_FALSE(host_->Command(kNormalMode)[4] & 0x80);
  EXPECT_FALSE(mouse_->State().testMode);
}

TEST_F(VirtualMouseTest, RefusesBadFlashArguments) {
  host_->Command(kTestMode);
  EXPECT_EQ(host_->Command(Cmd(0x03, {0x05, 0x00, 0x55, 0xAA, 0x55}))[2], 0);  // wrong key
  EXPECT_EQ(host_->Command(Cmd(0x03, {0x10, 0xEF, 0x55, 0xAA, 0x55}))[2], 0);  // page 16
  EXPECT_EQ(host_->Command(Cmd(0x01, {0xFE, 0x54, 1, 2, 3, 4}))[2], 0);        // past the page end
  EXPECT_EQ(host_->Command(Cmd(0x01, {0x00, 0x50, 1, 2, 3, 4}))[2], 0);        // no bytes
  EXPECT_NE(host_->Command(Cmd(0x02, {0xFE, 0x04, 0x05}))[2], 0xFE);
}

TEST_F(VirtualMouseTest, FlashSurvivesARestart) {
  host_->Command(kTestMode);
  // Erases page 2 (0xFD complements 0x02), then writes four bytes at offset 8, where 0x24 means
  // page 2 with four bytes.
  host_->Command(Cmd(0x03, {0x02, 0xFD, 0x55, 0xAA, 0x55}));
  host_->Command(Cmd(0x01, {0x08, 0x24, 0xAB, 0xCD, 0xEF, 0x01}));
  StartMouse();
  Report page = mouse_->FlashPage(2);
  // Bytes 8..11 hold the data, and byte 12 is still the erased 0xFF.
  EXPECT_EQ(Report(page.begin() + 8, page.begin() + 13), (Report{0xAB, 0xCD, 0xEF, 0x01, 0xFF}));
  // Sixteen pages of 256 bytes make the 4096-byte file; page 16 is refused above.
  EXPECT_EQ(fs::file_size(flashFile_), 4096u);
  EXPECT_FALSE(mouse_->State().testMode);  // a restarted mouse is in normal mode
}

TEST_F(VirtualMouseTest, SettingsSurviveARestart) {
  // 0x21 sets DPI steps and 0x22 report rates. The first argument is a profile mask (0x0F = all
  // four), followed by two bytes of nibbles, low nibble first: 21 43 gives steps 1,2,3,4.
  // SelectDpiStep then changes profile 2's step, giving 1,2,5,4.
  host_->Command(Cmd(0x21, {0x0F, 0x21, 0x43}));
  host_->Command(Cmd(0x22, {0x0F, 0x10, 0x32}));
  host_->Command(Cmd(0x20, {0x08, 0x02}));
  mouse_->SelectDpiStep(5);
  StartMouse();
  const MouseState s = mouse_->State();
  EXPECT_EQ(s.activeProfile, 2);
  EXPECT_EQ(s.dpiSteps, (std::array<uint8_t, 4>{1, 2, 5, 4}));
  EXPECT_EQ(s.reportRates, (std::array<uint8_t, 4>{0, 1, 2, 3}));

  // A damaged settings file is not an error: the mouse starts on defaults, profile 0 with every
  // step 1.
  std::ofstream(flashFile_ + ".settings", std::ios::binary) << "garbage!!";  // damaged
  StartMouse();
  EXPECT_EQ(mouse_->State().activeProfile, 0);
  EXPECT_EQ(mouse_->State().dpiSteps, (std::array<uint8_t, 4>{1, 1, 1, 1}));
}

TEST(VirtualMouseFlashFile, WrongSizeIsRefusedAndLeftAlone) {
  TempFolder folder;
  const std::string file = folder.Path() + "/flash.bin";
  std::ofstream(file) << "not a flash image";
  Options options;
  options.folder = folder.Path();
  options.flashFile = file;
  VirtualMouse mouse(options);
  std::string error;
  EXPECT_FALSE(mouse.Start(&error));
  EXPECT_NE(error.find("left untouched"), std::string::npos);
  // 17 is the length of the text written, so the file was neither rewritten nor truncated.
  EXPECT_EQ(fs::file_size(file), 17u);
  EXPECT_FALSE(fs::exists(folder.Path() + "/qm27t.vhid"));
}

TEST_F(VirtualMouseTest, KeepsDpiStepsRatesAndProfile) {
  Report reply = host_->Command(Cmd(0x21, {0x0F, 0x21, 0x43}));
  EXPECT_EQ(reply[3], 0x21);
  EXPECT_EQ(reply[4], 0x43);
  reply = host_->Command(Cmd(0x22, {0x0F, 0x10, 0x32}));
  EXPECT_EQ(reply[3], 0x10);
  EXPECT_EQ(reply[4], 0x32);
  // Mask 0x02 reaches profile 1 alone, the high nibble of the first byte, so 0x21 becomes 0x51
  // while 0x43 stays.
  reply = host_->Command(Cmd(0x21, {0x02, 0x50, 0x00}));  // profile 1 only
  EXPECT_EQ(reply[3], 0x51);
  EXPECT_EQ(reply[4], 0x43);
  EXPECT_EQ(host_->Command(Cmd(0x21))[3], 0x51);  // a get changes nothing
  reply = host_->Command(Cmd(0x20, {0x08, 0x02}));
  // In the mode reply, bits 4-5 of byte 4 are the active profile, bits 0-1 its rate and bits 4-6
  // of byte 5 its DPI step. Profile 2 has rate 2 (the low nibble of 0x32) and step 3 (the low
  // nibble of 0x43).
  EXPECT_EQ((reply[4] >> 4) & 3, 2);
  EXPECT_EQ(reply[4] & 3, 2);         // profile 2's rate
  EXPECT_EQ((reply[5] >> 4) & 7, 3);  // profile 2's DPI step
  EXPECT_EQ(mouse_->State().activeProfile, 2);
  // An out-of-range profile leaves profile 2 active.
  reply = host_->Command(Cmd(0x20, {0x08, 0x07}));  // no such profile
  EXPECT_EQ((reply[4] >> 4) & 3, 2);
}

TEST_F(VirtualMouseTest, SendsKeyStatusAndModeChanges) {
  // Key status 0x24 carries the 16-bit code little-endian (0x0105 → 05 01); Release sends zeros.
  mouse_->Press(0x0105);
  EXPECT_EQ(host_->Receive(), (Report{0xB3, 0x24, 0x05, 0x01, 0, 0, 0, 0}));
  mouse_->Release();
  EXPECT_EQ(host_->Receive(), (Report{0xB3, 0x24, 0, 0, 0, 0, 0, 0}));
  // Changes made on the mouse's side push an unsolicited mode report 0x20. SelectDpiStep sets the
  // active profile's step, here profile 3's. Profile 4 and step 8 are out of range and return
  // false.
  ASSERT_TRUE(mouse_->SelectProfile(3));
  Report mode = host_->Receive();
  EXPECT_EQ(mode[1], 0x20);
  EXPECT_EQ((mode[4] >> 4) & 3, 3);
  ASSERT_TRUE(mouse_->SelectDpiStep(5));
  mode = host_->Receive();
  EXPECT_EQ((mode[5] >> 4) & 7, 5);
  EXPECT_EQ(mouse_->State().dpiSteps[3], 5);
  EXPECT_FALSE(mouse_->SelectProfile(4));
  EXPECT_FALSE(mouse_->SelectDpiStep(8));
}

TEST_F(VirtualMouseTest, CountsOnlyWellFormedCommands) {
  // Neither report counts as a command: one is a byte short and the other has another report id,
  // so no reply comes and the counter skips both.
  host_->Send({0xB3, 0x23, 0, 0, 0, 0, 0});     // 7 bytes
  host_->Send({0xB4, 0x23, 0, 0, 0, 0, 0, 0});  // other report id
  int result;
  EXPECT_TRUE(host_->Receive(200, &result).empty());
  EXPECT_EQ(result, hid::kErrTimeout);
  host_->Command(Cmd(0x23));
  EXPECT_EQ(mouse_->CommandsReceived(), 1u);
}

TEST_F(VirtualMouseTest, DropsAndCorruptsTheNextReplies) {
  // DropReplies(n) swallows the next n replies while the commands are still counted and carried
  // out.
  mouse_->DropReplies(1);
  host_->Send(Cmd(0x23));
  int result;
  host_->Receive(200, &result);
  EXPECT_EQ(result, hid::kErrTimeout);
  EXPECT_EQ(host_->Command(Cmd(0x23))[2], 0x27);

  // The next two replies, the version and the DPI reply, come back spoiled; the third is intact
  // again.
  mouse_->CorruptReplies(2);
  EXPECT_NE(host_->Command(Cmd(0x23))[2], 0x27);
  Report dpi = host_->Command(Cmd(0x21, {0x0F, 0x11, 0x11}));
  EXPECT_TRUE(dpi[3] != 0x11 && dpi[4] != 0x11);
  EXPECT_EQ(host_->Command(Cmd(0x23))[2], 0x27);
  host_->Command(kTestMode);
  mouse_->CorruptReplies(1);
  // A corrupted erase reply reads as a refusal in byte 2, although the mouse is in test mode.
  EXPECT_EQ(host_->Command(kEraseFive)[2], 0);
}

TEST_F(VirtualMouseTest, RepliesAfterTheSetLatency) {
  mouse_->SetReplyLatency(150ms);
  const auto start = Clock::now();
  EXPECT_EQ(host_->Command(Cmd(0x23))[1], 0x23);
  EXPECT_GE(Clock::now() - start, 150ms);
}

TEST_F(VirtualMouseTest, GoesAtOnceEvenDuringALongLatency) {
  // The mouse holds its reply for 60 s. Destroying the host and then the mouse must break that
  // wait within a second.
  mouse_->SetReplyLatency(60s);
  host_->Send(Cmd(0x23));
  std::this_thread::sleep_for(50ms);  // the mouse now waits to reply
  const auto start = Clock::now();
  host_.reset();
  mouse_.reset();
  EXPECT_LT(Clock::now() - start, 1s);
}

// Commands, button presses, profile and DPI switches and control words from several
// threads at once: every answer stays well-formed (run under the sanitizers).
TEST_F(VirtualMouseTest, ControlsAndCommandsFromSeveralThreads) {
  // hands changes the mouse from its own side, producing unsolicited reports; watcher uses the
  // text interface; the main thread sends 300 DPI gets.
  std::atomic<bool> done{false};
  std::thread hands([&] {
    for (int i = 0; !done; ++i) {
      mouse_->Press(static_cast<uint16_t>(i));
      mouse_->SelectProfile(i % 4);
      mouse_->SelectDpiStep(i % 6);
      std::this_thread::sleep_for(100us);
    }
  });
  std::thread watcher([&] {
    for (int i = 0; i < 20; ++i) {
      // status must start with plugged=1 whatever the other threads do.
      EXPECT_EQ(mouse_->Execute("status").rfind("plugged=1", 0), 0u);
      mouse_->Execute(i % 2 ? "latency 0" : "latency 1");
      std::this_thread::sleep_for(2ms);
    }
  });
  int replies = 0;
  for (int i = 0; i < 300; ++i) {
    host_->Send(Cmd(0x21));
    // Skips key-status and mode reports until the DPI reply arrives. An empty report after 100 ms
    // moves on to the next command.
    for (Report r = host_->Receive(100); !r.empty(); r = host_->Receive(100)) {
      ASSERT_EQ(r.size(), 8u);
      ASSERT_EQ(r[0], 0xB3);
      ASSERT_TRUE(r[1] == 0x21 || r[1] == 0x20 || r[1] == 0x24) << int(r[1]);
      if (r[1] == 0x21) {
        ++replies;
        break;
      }
    }
  }
  done = true;
  hands.join();
  watcher.join();
  EXPECT_GT(replies, 0);  // some replies may be dropped when the host falls behind
  // Each of the 300 commands is counted even when its reply was lost.
  EXPECT_EQ(mouse_->CommandsReceived(), 300u);
}

TEST_F(VirtualMouseTest, StalledMouseLetsWritesTimeOut) {
  mouse_->SetStalled(true);
  int result = hid::kOk;
  // A stalled mouse stops reading, so its queue fills and a write finally times out after 1000 ms.
  // The bound ends the loop if that never happens.
  for (int i = 0; i < 100000 && result == hid::kOk; ++i) result = host_->Send(Cmd(0x23));
  EXPECT_EQ(result, hid::kErrTimeout);
}

TEST_F(VirtualMouseTest, UnplugsWhenTheChosenCommandArrives) {
  // The third command received unplugs the mouse. It is counted but not answered, and the socket
  // file is removed. After Plug the trigger is spent.
  mouse_->UnplugAtCommand(3);
  EXPECT_EQ(host_->Command(Cmd(0x23))[1], 0x23);
  EXPECT_EQ(host_->Command(Cmd(0x23))[1], 0x23);
  host_->Send(Cmd(0x23));
  int result;
  host_->Receive(1000, &result);
  EXPECT_EQ(result, hid::kErrDeviceNotConnected);
  EXPECT_FALSE(mouse_->IsPlugged());
  EXPECT_FALSE(fs::exists(mouse_->SocketPath()));
  EXPECT_EQ(mouse_->CommandsReceived(), 3u);
  ASSERT_TRUE(mouse_->Plug());
  Host again(mouse_->SocketPath());
  EXPECT_EQ(again.Command(Cmd(0x23))[1], 0x23);  // fires once
}

TEST_F(VirtualMouseTest, LosesTheReplyOfTheChosenCommandButCarriesItOut) {
  // The second command's reply is dropped, but the command still takes effect.
  mouse_->DropReplyAtCommand(2);
  EXPECT_EQ(host_->Command(Cmd(0x23))[1], 0x23);
  host_->Send(Cmd(0x20, {0x08, 0x02}));
  int result = hid::kOk;
  host_->Receive(150, &result);
  EXPECT_EQ(result, hid::kErrTimeout);
  EXPECT_EQ(mouse_->State().activeProfile, 2);    // the profile was selected
  EXPECT_EQ(host_->Command(Cmd(0x23))[1], 0x23);  // fires once
  EXPECT_EQ(mouse_->CommandsReceived(), 3u);
}

struct WordCase {
  const char* line;
  // Compared with the start of the reply to line.
  const char* answer;  // prefix
};

// The words run in order on one mouse, so later answers see earlier effects: status shows profile
// 3 and that profile's step 2. An empty line answers ok, an extra word is an error, and 70000 does
// not fit in 16 bits.
TEST_F(VirtualMouseTest, CommandWords) {
  const WordCase cases[] = {
      {"press 0x0105", "ok"},
      {"press 70000", "error"},
      {"press", "error"},
      {"release", "ok"},
      {"profile 3", "ok"},
      {"profile 4", "error"},
      {"dpi 2", "ok"},
      {"dpi -1", "error"},
      {"latency 0", "ok"},
      {"drop 0", "ok"},
      {"corrupt 0", "ok"},
      {"stall", "ok"},
      {"unstall", "ok"},
      {"commands", "0"},
      {"unplug-at 0", "ok"},
      {"drop-at 0", "ok"},
      {"", "ok"},
      {"fly away", "error"},
      {"release now", "error"},
      {"status", "plugged=1 test=0 profile=3 dpi=1,1,1,2"},
  };
  for (const auto& c : cases) {
    bool quit = false;
    EXPECT_EQ(mouse_->Execute(c.line, &quit).rfind(c.answer, 0), 0u) << c.line;
    EXPECT_FALSE(quit);
  }
  // "release" after "press" leaves no key held.
  EXPECT_EQ(mouse_->State().keyMask, 0);
  EXPECT_EQ(mouse_->Execute("unplug"), "ok");
  EXPECT_FALSE(mouse_->IsPlugged());
  EXPECT_EQ(mouse_->Execute("plug"), "ok");
  EXPECT_TRUE(mouse_->IsPlugged());
  bool quit = false;
  EXPECT_EQ(mouse_->Execute("quit", &quit), "ok");
  EXPECT_TRUE(quit);
}

// The program: started with a control socket, answers there, quits cleanly.
TEST(VirtualMouseProgram, BadCommandLinesAreRefused) {
  // Exit code 64 marks a malformed command line, and 1 a well-formed one that cannot start, here
  // because the devices folder's parent does not exist.
  const std::string program = std::string(std::getenv("QM27T_RUNTIME_DIR")) + "/qm27t-vmouse";
  const struct {
    std::string args;
    int exitCode;
  } cases[] = {
      {"--dir /tmp --product XYZ", 64},
      {"--dir /tmp --product 123456789", 64},
      {"--dir /tmp --name a/b", 64},
      {"--dir /tmp --bogus 1", 64},
      {"--dir", 64},
      {"--dir /nonexistent-parent/devices", 1},
  };
  for (const auto& c : cases) {
    // std::system returns a wait status, decoded with WIFEXITED and WEXITSTATUS. stdin is
    // /dev/null and stderr is discarded.
    const int status = std::system((program + " " + c.args + " </dev/null 2>/dev/null").c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.exitCode) << c.args;
  }
}

TEST(VirtualMouseProgram, ServesAndAnswersOnItsControlSocket) {
  const char* runtime = std::getenv("QM27T_RUNTIME_DIR");
  ASSERT_NE(runtime, nullptr);
  TempFolder folder;
  const std::string program = std::string(runtime) + "/qm27t-vmouse";
  const std::string control = folder.Path() + "/control";
  const std::string flash = folder.Path() + "/flash.bin";
  // The folder does not exist beforehand, so the program must create it.
  const std::string devices = folder.Path() + "/devices";  // made by the program
  std::vector<std::string> words = {program, "--dir",  devices, "--flash",   flash,  "--product",
                                    "ABCD",  "--name", "m1",    "--control", control};
  std::vector<char*> argv;
  // The pointers refer into words, which outlives the spawn call.
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t pid;
  ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ), 0);
  const std::string device = devices + "/m1.vhid";
  // Polls up to 2 s (200 × 10 ms) for both the device socket and the control socket.
  for (int i = 0; i < 200 && !(fs::exists(device) && fs::exists(control)); ++i)
    std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(fs::exists(device));

  Host host(device);
  // --product is taken as hex: ABCD comes back as CD AB.
  EXPECT_EQ(host.Command(Cmd(0x23)), (Report{0xB3, 0x23, 0xCD, 0xAB, 0, 0, 0, 0}));

  int s = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, control.c_str());
  ASSERT_EQ(connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // Three lines: press key 3, the command count (1, the version command above) and quit. Each gets
  // a line in answer and the program closes the connection, so the read loop ends at end of file.
  const std::string request = "press 3\ncommands\nquit\n";
  ASSERT_EQ(write(s, request.data(), request.size()), static_cast<ssize_t>(request.size()));
  std::string answers;
  char buffer[256];
  ssize_t n;
  while ((n = read(s, buffer, sizeof buffer)) > 0) answers.append(buffer, static_cast<size_t>(n));
  close(s);
  EXPECT_EQ(answers, "ok\n1\nok\n");
  // The press reaches the device as a key-status report.
  EXPECT_EQ(host.Receive(), (Report{0xB3, 0x24, 0x03, 0, 0, 0, 0, 0}));

  int status = -1;
  // quit makes the program exit with 0 and remove both sockets, and the flash file keeps its full
  // 4096 bytes.
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_FALSE(fs::exists(device));
  EXPECT_FALSE(fs::exists(control));
  EXPECT_EQ(fs::file_size(flash), 4096u);
}

}  // namespace
}  // namespace qm27::vmouse
