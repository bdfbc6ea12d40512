// The command link against the virtual mouse: every command as a real mouse
// answers it, the mouse's own events, and faults on the wire.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <numeric>
#include <thread>
#include <utility>
#include <vector>

#include "qm27/comm/qm27_usb_comm.h"
#include "qm27/testsupport/mouse_link.h"

namespace qm27 {
namespace {

using testsupport::MouseLink;
using namespace std::chrono_literals;

constexpr int kShortTimeoutMs = 250;

MouseLink::Settings Short() {
  MouseLink::Settings settings;
  settings.writeTimeoutMs = kShortTimeoutMs;
  settings.replyTimeoutMs = kShortTimeoutMs;
  return settings;
}

std::vector<uint8_t> Page(uint8_t seed) {
  std::vector<uint8_t> page(kFlashPageSize);
  std::iota(page.begin(), page.end(), seed);
  return page;
}

TEST(VirtualMouseLink, ReadsStateAndIdentifiesTheProduct) {
  MouseLink::Settings settings;
  settings.mouse.productValue = 0x00C0FFEE;
  MouseLink m(settings);
  auto& link = m.Link();
  EXPECT_TRUE(link.IdentifyDevice(0x00C0FFEE));
  EXPECT_FALSE(link.IdentifyDevice(vmouse::kDefaultProductValue));
  ASSERT_TRUE(link.ReadDeviceState());
  const auto state = m.Mouse().State();
  uint8_t steps[4], rates[4];
  link.GetProfileSteps(steps, rates);
  EXPECT_EQ(std::vector<uint8_t>(state.dpiSteps.begin(), state.dpiSteps.end()),
            std::vector<uint8_t>(steps, steps + 4));
  EXPECT_EQ(std::vector<uint8_t>(state.reportRates.begin(), state.reportRates.end()),
            std::vector<uint8_t>(rates, rates + 4));
  EXPECT_EQ(state.activeProfile, link.GetActiveProfile());
}

TEST(VirtualMouseLink, WrittenSettingsReachTheMouse) {
  MouseLink m;
  auto& link = m.Link();
  const uint8_t steps[4] = {0, 5, 2, 7}, rates[4] = {0, 1, 2, 3};
  ASSERT_TRUE(link.WriteDeviceSettings(steps, rates, 2));
  const auto state = m.Mouse().State();
  EXPECT_EQ((std::array<uint8_t, 4>{0, 5, 2, 7}), state.dpiSteps);
  EXPECT_EQ((std::array<uint8_t, 4>{0, 1, 2, 3}), state.reportRates);
  EXPECT_EQ(2, state.activeProfile);
  ASSERT_EQ(1, link.GetDeviceInfo());
  EXPECT_EQ(2, link.GetActiveProfile());
  EXPECT_EQ(2, link.GetActiveRate());  // profile 2's rate and step
  EXPECT_EQ(2, link.GetActiveDpiStep());
}

TEST(VirtualMouseLink, FlashIsRefusedOutsideTestModeAndProgrammedInside) {
  MouseLink m;
  auto& link = m.Link();
  const auto data = Page(0x10);
  std::vector<uint8_t> read(kFlashPageSize);
  EXPECT_EQ(0, link.FlashErase(5));
  EXPECT_EQ(0, link.FlashWrite(5, 0, kFlashPageSize, data.data()));
  EXPECT_EQ(0, link.FlashRead(5, 0, kFlashPageSize, read.data()));

  ASSERT_EQ(1, link.SetMcuMode(true));
  ASSERT_EQ(1, link.FlashErase(5));
  ASSERT_EQ(1, link.FlashRead(5, 0, kFlashPageSize, read.data()));
  EXPECT_EQ(std::vector<uint8_t>(kFlashPageSize, 0xFF), read);
  ASSERT_EQ(1, link.FlashWrite(5, 0, kFlashPageSize, data.data()));
  ASSERT_EQ(1, link.FlashRead(5, 0, kFlashPageSize, read.data()));
  EXPECT_EQ(data, read);
  EXPECT_EQ(data, m.Mouse().FlashPage(5));
  ASSERT_EQ(1, link.SetMcuMode(false));
  EXPECT_FALSE(m.Mouse().State().testMode);
}

TEST(VirtualMouseLink, ButtonsAndTheMousesOwnSwitchesBecomeMessages) {
  MouseLink m;
  const uint32_t keyStatus = RegisterMessage("KEYSTATUS_MSG");
  const uint32_t modeChange = RegisterMessage("MODEDPICHANGE_MSG");
  m.Mouse().Press(0x0105);
  ASSERT_TRUE(m.Target().WaitForCount(keyStatus, 1));
  EXPECT_EQ(0x0105u, m.Target().MessagesOf(keyStatus)[0].wParam);

  ASSERT_TRUE(m.Mouse().SelectProfile(3));
  ASSERT_TRUE(m.Target().WaitForCount(modeChange, 1));
  auto change = m.Target().MessagesOf(modeChange)[0];
  EXPECT_EQ(0u, change.wParam);
  EXPECT_EQ(0, change.lParam);
  EXPECT_EQ(3, m.Link().GetActiveProfile());
}

TEST(VirtualMouseLink, ReportsAWaitingCommandDoesNotAwaitStillBecomeMessages) {
  MouseLink m;
  const uint32_t keyStatus = RegisterMessage("KEYSTATUS_MSG");
  const uint32_t modeChange = RegisterMessage("MODEDPICHANGE_MSG");
  m.Mouse().SetReplyLatency(200ms);
  // The buttons and the switch come while the command waits for its reply,
  // read by the command's own thread.
  std::thread hands([&] {
    std::this_thread::sleep_for(50ms);
    m.Mouse().Press(0x0003);
    m.Mouse().SelectProfile(2);
    m.Mouse().Release();
  });
  EXPECT_EQ(1, m.Link().GetDpi());
  hands.join();
  ASSERT_TRUE(m.Target().WaitForCount(keyStatus, 2));
  const auto keys = m.Target().MessagesOf(keyStatus);
  EXPECT_EQ(0x0003u, keys[0].wParam);
  EXPECT_EQ(0u, keys[1].wParam);
  ASSERT_TRUE(m.Target().WaitForCount(modeChange, 1));
  EXPECT_EQ(2, m.Link().GetActiveProfile());

  // Between commands the reader thread hands them over again.
  m.Mouse().Press(0x0100);
  ASSERT_TRUE(m.Target().WaitForCount(keyStatus, 3));
  EXPECT_EQ(0x0100u, m.Target().MessagesOf(keyStatus)[2].wParam);
}

// A link that notes on which thread each report was handed over.
class ThreadNotingLink : public CQM27USBComm {
 public:
  ~ThreadNotingLink() override { Close(); }
  bool OnInputReport(const uint8_t* report, size_t length) override {
    {
      std::lock_guard guard(lock_);
      threads_.emplace_back(report[1], std::this_thread::get_id());
    }
    return CQM27USBComm::OnInputReport(report, length);
  }
  std::vector<std::pair<uint8_t, std::thread::id>> Threads() {
    std::lock_guard guard(lock_);
    return threads_;
  }

 private:
  std::mutex lock_;
  std::vector<std::pair<uint8_t, std::thread::id>> threads_;
};

TEST(VirtualMouseLink, AWaitingCommandReadsItsOwnReplyAndTheReaderTheRest) {
  testsupport::TempDeviceDir dir;
  auto mouse = testsupport::StartVirtualMouse(dir);
  ThreadNotingLink link;
  ASSERT_EQ(0, link.OpenWithReader(mouse->SocketPath()));
  // Time enough for the command to take the reading before its reply comes
  // (a reply that comes first is handed over by the reader thread).
  mouse->SetReplyLatency(200ms);
  ASSERT_EQ(1, link.GetVersion());
  mouse->Press(0x0002);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return link.Threads().size() == 2; }));
  const auto threads = link.Threads();
  EXPECT_EQ(kCodeVersion, threads[0].first);
  EXPECT_EQ(std::this_thread::get_id(), threads[0].second);  // no hand-over to wait for
  EXPECT_EQ(kCodeKeyStatus, threads[1].first);
  EXPECT_NE(std::this_thread::get_id(), threads[1].second);  // between commands: the reader thread
}

TEST(VirtualMouseLink, AReadErrorAloneClosesTheLinkAndTheNextPlugIsFound) {
  MouseLink m;
  auto& link = m.Link();
  const uint32_t keyStatus = RegisterMessage("KEYSTATUS_MSG");
  // Only the link's own notice is followed, once the mouse is back: the
  // device watch's notices are left alone, as when one never comes.
  std::atomic<bool> plugged{false};
  m.Target().SetHandler([&](uint32_t message, WParam w, LParam l) -> MessageResult {
    if (message != kWmDeviceChange || w != 0) return 0;
    testsupport::WaitUntil([&] { return plugged.load(); });
    return link.OnDeviceChange(w, l);
  });
  m.Mouse().Unplug();
  ASSERT_TRUE(m.WaitDisconnected());
  EXPECT_EQ(0, link.GetVersion());
  ASSERT_TRUE(m.Mouse().Plug());
  plugged = true;
  ASSERT_TRUE(m.WaitConnected());
  EXPECT_EQ(1, link.GetVersion());
  m.Mouse().Press(0x0001);
  ASSERT_TRUE(m.Target().WaitForCount(keyStatus, 1));
  EXPECT_EQ(0x0001u, m.Target().MessagesOf(keyStatus)[0].wParam);
}

struct FaultCase {
  const char* name;
  std::function<void(vmouse::VirtualMouse&)> inject;
};

TEST(VirtualMouseLink, AFaultFailsOneCommandAndTheNextSucceeds) {
  const FaultCase cases[] = {
      {"reply dropped", [](auto& mouse) { mouse.DropReplies(1); }},
      {"reply corrupted", [](auto& mouse) { mouse.CorruptReplies(1); }},
      {"reply late",
       [](auto& mouse) { mouse.SetReplyLatency(std::chrono::milliseconds(kShortTimeoutMs * 2)); }},
  };
  MouseLink m(Short());
  auto& link = m.Link();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.inject(m.Mouse());
    EXPECT_EQ(0, link.SetDpi(0x0F, 0x21, 0x43));
    m.Mouse().SetReplyLatency(0ms);
    // The mouse answers in order: let a late reply go out first. The next
    // command also awaits another code, so a late DPI reply cannot answer it.
    std::this_thread::sleep_for(std::chrono::milliseconds(kShortTimeoutMs * 2));
    EXPECT_EQ(1, link.SetReportRate(0x0F, 0x10, 0x32));
    EXPECT_EQ((std::array<uint8_t, 4>{0, 1, 2, 3}), m.Mouse().State().reportRates);
    EXPECT_EQ(1, link.SetReportRate(0x0F, 0x33, 0x33));
  }
}

// Each way a command fails leaves its own reason; a success clears it.
TEST(VirtualMouseLink, EachFailureLeavesItsReason) {
  struct Case {
    const char* name;
    std::function<int(MouseLink&)> run;  // returns the command's result
    LinkFailure expected;
  };
  const std::vector<uint8_t> data(4, 0x5A);
  const Case cases[] = {
      {"success after a failure",
       [](MouseLink& m) {
         EXPECT_EQ(0, m.Link().SetCustomMode(9));
         return m.Link().GetVersion();
       },
       LinkFailure::kNone},
      {"a fifth profile", [](MouseLink& m) { return m.Link().SetCustomMode(4); },
       LinkFailure::kRefusedArgument},
      {"a write off the 4-byte grid", [&](MouseLink& m) { return m.Link().FlashWrite(5, 2, 4, data.data()); },
       LinkFailure::kRefusedArgument},
      {"a lost reply",
       [](MouseLink& m) {
         m.Mouse().DropReplies(1);
         return m.Link().GetVersion();
       },
       LinkFailure::kTimedOut},
      {"a reply that does not confirm",
       [](MouseLink& m) {
         m.Mouse().CorruptReplies(1);
         return m.Link().SetDpi(0x0F, 0x21, 0x43);
       },
       LinkFailure::kBadReply},
      {"unplugged during the command",
       [](MouseLink& m) {
         m.Mouse().UnplugAtCommand(m.Mouse().CommandsReceived() + 1);
         return m.Link().GetVersion();
       },
       LinkFailure::kGone},
      {"a command after the unplug",
       [](MouseLink& m) {
         m.Mouse().Unplug();
         EXPECT_TRUE(m.WaitDisconnected());
         return m.Link().GetVersion();
       },
       LinkFailure::kNotOpen},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MouseLink m(Short());
    EXPECT_EQ(c.expected == LinkFailure::kNone ? 1 : 0, c.run(m));
    EXPECT_EQ(LinkFailureText(c.expected), std::string(LinkFailureText(m.Link().GetLastFailure())));
  }
}

// A command waiting for its reply when the mouse is unplugged ends as soon
// as the link sees it go, not at its reply time-out.
TEST(VirtualMouseLink, UnplugEndsTheWaitForTheReply) {
  MouseLink::Settings settings;
  settings.replyTimeoutMs = 120000;
  MouseLink m(settings);
  m.Mouse().UnplugAtCommand(m.Mouse().CommandsReceived() + 1);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(0, m.Link().GetVersion());
  EXPECT_EQ(LinkFailure::kGone, m.Link().GetLastFailure());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));  // far below the time-out

  // Plugged back, the next command waits for its reply again.
  ASSERT_TRUE(m.Mouse().Plug());
  ASSERT_TRUE(m.WaitConnected());
  EXPECT_EQ(1, m.Link().GetVersion());
}

TEST(VirtualMouseLink, AStalledMouseTimesTheWriteOut) {
  MouseLink::Settings settings;
  settings.writeTimeoutMs = 50;
  settings.replyTimeoutMs = 0;  // no reply comes anyway: fill the mouse's queue fast
  MouseLink m(settings);
  m.Mouse().SetStalled(true);
  int commands = 0;
  while (m.Link().GetLastError() != 1460 && commands < 100000) {
    EXPECT_EQ(0, m.Link().GetVersion());
    ++commands;
  }
  EXPECT_EQ(1460, m.Link().GetLastError());
  EXPECT_TRUE(m.Link().IsOpen());
}

TEST(VirtualMouseLink, UnplugDuringProgrammingClosesAndReplugReopens) {
  MouseLink m(Short());
  auto& link = m.Link();
  ASSERT_EQ(1, link.SetMcuMode(true));
  const auto data = Page(0);
  m.Mouse().UnplugAtCommand(m.Mouse().CommandsReceived() + 10);
  EXPECT_EQ(0, link.FlashWrite(3, 0, kFlashPageSize, data.data()));
  ASSERT_TRUE(m.WaitDisconnected());
  EXPECT_EQ(0, link.GetVersion());

  ASSERT_TRUE(m.Mouse().Plug());
  ASSERT_TRUE(m.WaitConnected());
  EXPECT_EQ(1, link.GetVersion());
  EXPECT_EQ(vmouse::kDefaultProductValue, link.GetVersionInfo());
}

}  // namespace
}  // namespace qm27
