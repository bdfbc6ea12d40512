// The mouse's command protocol against a scripted peer: the bytes of every
// command, the reply checks, and what input reports turn into.
#include "qm27/comm/qm27_usb_comm.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <future>
#include <mutex>
#include <numeric>
#include <set>
#include <string>
#include <thread>

#include "qm27/testsupport/descriptors.h"
#include "qm27/hid/vhid_wire.h"

#include "qm27/testsupport/recording_target.h"
#include "qm27/testsupport/scripted_peer.h"
#include "qm27/testsupport/temp_device_dir.h"

namespace qm27 {
namespace {

using testsupport::RecordingTarget;
using testsupport::Report;
using testsupport::ScriptedPeer;
using testsupport::TempDeviceDir;
using namespace std::chrono_literals;

constexpr int kShortTimeoutMs = 250;

// Pads the listed bytes with zeros to kMouseReportLength, the length every command and reply uses
// here.
Report R(std::initializer_list<uint8_t> bytes) {
  Report r(bytes);
  r.resize(kMouseReportLength, 0);
  return r;
}

// A reply built from the command: the same code with the given bytes 2..7.
using ReplyMaker = std::function<Report(const Report& command)>;

// The reply is captured by value and returned unchanged for any command.
ReplyMaker Fixed(Report reply) {
  return [reply](const Report&) { return reply; };
}

class CommandTest : public ::testing::Test {
 protected:
  // Replies come back as input reports through the reader, so each fixture test needs a running
  // reader, not just an open link.
  void SetUp() override {
    peer = std::make_unique<ScriptedPeer>(dir.Devices());
    link = std::make_unique<CQM27USBComm>(kShortTimeoutMs, kShortTimeoutMs);
    ASSERT_EQ(0, link->OpenWatched(peer->Path(), &target));
    ASSERT_TRUE(link->IsReaderRunning());
  }
  // The link is destroyed first, so its reader and watch end before the target stops dispatching.
  void TearDown() override {
    link.reset();
    target.Stop();
  }
  void AnswerWith(const ReplyMaker& reply) {
    // Each output report is answered with exactly one input report.
    peer->SetResponder([reply](const Report& out) { return std::vector<Report>{reply(out)}; });
  }

  TempDeviceDir dir;
  RecordingTarget target;
  std::unique_ptr<ScriptedPeer> peer;
  std::unique_ptr<CQM27USBComm> link;
};

struct CommandCase {
  // Shown by SCOPED_TRACE when a case fails.
  const char* name;
  // Runs the command and returns its result: 1 on success, 0 on failure.
  std::function<int(CQM27USBComm&)> run;
  std::vector<Report> sent;  // the reports the mouse must receive
  // Builds the peer's reply from the command it received.
  ReplyMaker reply;
  // Expected return value of run.
  int result;
};

std::vector<CommandCase> CommandCases() {
  // Dpi steps 1, 2, 3, 4 packed two per byte with the low nibble first: 0x21 holds profiles 0 and
  // 1, 0x43 holds profiles 2 and 3.
  const Report dpiSet = R({0xB3, 0x21, 0x0F, 0x21, 0x43});
  // What the table shows: SetDpi passes if byte 3 or byte 4 is echoed and fails only if neither
  // is. A flash chunk's byte 2 is the offset, byte 3 packs page (high nibble) and count (low), so
  // page 5 with 4 bytes gives 0x54. FlashWrite passes only if reply byte 2 is 1 and the data is
  // echoed. Offsets off a 4-byte step, pages above 15, or ranges past the page end send nothing.
  return {
      {"GetDeviceInfo",
       [](auto& c) { return c.GetDeviceInfo(); },
       {R({0xB3, 0x20})},
       Fixed(R({0xB3, 0x20, 0, 0, 0x31, 0x20})),
       1},
      {"GetVersion",
       [](auto& c) { return c.GetVersion(); },
       {R({0xB3, 0x23})},
       Fixed(R({0xB3, 0x23, 0x78, 0x56, 0x34, 0x12})),
       1},
      {"SetDpi echoed", [](auto& c) { return c.SetDpi(0x0F, 0x21, 0x43); }, {dpiSet}, Fixed(dpiSet), 1},
      {"SetDpi byte 3 echoed",
       [](auto& c) { return c.SetDpi(0x0F, 0x21, 0x43); },
       {dpiSet},
       Fixed(R({0xB3, 0x21, 0x0F, 0x21, 0x00})),
       1},
      {"SetDpi byte 4 echoed",
       [](auto& c) { return c.SetDpi(0x0F, 0x21, 0x43); },
       {dpiSet},
       Fixed(R({0xB3, 0x21, 0x0F, 0x00, 0x43})),
       1},
      {"SetDpi not echoed",
       [](auto& c) { return c.SetDpi(0x0F, 0x21, 0x43); },
       {dpiSet},
       Fixed(R({0xB3, 0x21, 0x0F, 0x12, 0x34})),
       0},
      {"GetDpi",
       [](auto& c) { return c.GetDpi(); },
       {R({0xB3, 0x21})},
       Fixed(R({0xB3, 0x21, 0x0F, 0x21, 0x43})),
       1},
      {"SetReportRate echoed",
       [](auto& c) { return c.SetReportRate(0x0F, 0x32, 0x10); },
       {R({0xB3, 0x22, 0x0F, 0x32, 0x10})},
       Fixed(R({0xB3, 0x22, 0x0F, 0x32, 0x10})),
       1},
      {"SetReportRate not echoed",
       [](auto& c) { return c.SetReportRate(0x0F, 0x32, 0x10); },
       {R({0xB3, 0x22, 0x0F, 0x32, 0x10})},
       Fixed(R({0xB3, 0x22, 0x0F, 0x33, 0x11})),
       0},
      {"GetReportRate",
       [](auto& c) { return c.GetReportRate(); },
       {R({0xB3, 0x22})},
       Fixed(R({0xB3, 0x22, 0x0F, 0x32, 0x10})),
       1},
      {"SetCustomMode selected",
       [](auto& c) { return c.SetCustomMode(2); },
       {R({0xB3, 0x20, 0x08, 0x02})},
       Fixed(R({0xB3, 0x20, 0x08, 0x02, 0xA3})),
       1},
      {"SetCustomMode other profile",
       [](auto& c) { return c.SetCustomMode(2); },
       {R({0xB3, 0x20, 0x08, 0x02})},
       Fixed(R({0xB3, 0x20, 0x08, 0x02, 0x13})),
       0},
      {"SetCustomMode beyond the four profiles sends nothing",
       [](auto& c) { return c.SetCustomMode(4); },
       {},
       Fixed(R({0xB3, 0x20, 0x08, 0x04, 0x00})),
       0},
      {"SetMcuMode(1) test bit set",
       [](auto& c) { return c.SetMcuMode(true); },
       {R({0xB3, 0x20, 0x84})},
       Fixed(R({0xB3, 0x20, 0x84, 0, 0x80})),
       1},
      {"SetMcuMode(1) test bit clear",
       [](auto& c) { return c.SetMcuMode(true); },
       {R({0xB3, 0x20, 0x84})},
       Fixed(R({0xB3, 0x20, 0x84, 0, 0x7F})),
       0},
      {"SetMcuMode(0) test bit clear",
       [](auto& c) { return c.SetMcuMode(false); },
       {R({0xB3, 0x20, 0x80})},
       Fixed(R({0xB3, 0x20, 0x80, 0, 0x33})),
       1},
      {"SetMcuMode(0) test bit set",
       [](auto& c) { return c.SetMcuMode(false); },
       {R({0xB3, 0x20, 0x80})},
       Fixed(R({0xB3, 0x20, 0x80, 0, 0x80})),
       0},
      {"FlashErase accepted",
       [](auto& c) { return c.FlashErase(5); },
       {R({0xB3, 0x03, 0x05, 0xFA, 0x55, 0xAA, 0x55, 0x00})},
       Fixed(R({0xB3, 0x03, 0x01})),
       1},
      {"FlashErase refused",
       [](auto& c) { return c.FlashErase(5); },
       {R({0xB3, 0x03, 0x05, 0xFA, 0x55, 0xAA, 0x55, 0x00})},
       Fixed(R({0xB3, 0x03, 0x00})),
       0},
      {"FlashWrite two chunks",
       [](auto& c) {
         const uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
         // Page 5 from offset 8, two 4-byte chunks, at offsets 8 and 12 (0x08, 0x0C).
         return c.FlashWrite(5, 8, 8, data);
       },
       {R({0xB3, 0x01, 0x08, 0x54, 1, 2, 3, 4}), R({0xB3, 0x01, 0x0C, 0x54, 5, 6, 7, 8})},
       [](const Report& out) {
         // Accepts (byte 2 = 1) and echoes the chunk's count byte and all four data bytes.
         return R({0xB3, 0x01, 0x01, out[3], out[4], out[5], out[6], out[7]});
       },
       1},
      {"FlashWrite short last chunk compares n bytes",
       [](auto& c) {
         const uint8_t data[6] = {1, 2, 3, 4, 5, 6};
         // Six bytes split as 4 + 2, so the second chunk's byte 3 is 0x22: page 2, count 2.
         return c.FlashWrite(2, 0, 6, data);
       },
       {R({0xB3, 0x01, 0x00, 0x24, 1, 2, 3, 4}), R({0xB3, 0x01, 0x04, 0x22, 5, 6, 0, 0})},
       [](const Report& out) {
         // n data bytes echoed, the rest junk
         Report reply = R({0xB3, 0x01, 0x01, out[3], 0xEE, 0xEE, 0xEE, 0xEE});
         // Copies only as many data bytes as the low nibble of byte 3 gives: for 0x22 that is 5
         // and 6, leaving the two 0xEE bytes that must not be compared.
         std::copy_n(out.begin() + 4, out[3] & 0x0F, reply.begin() + 4);
         return reply;
       },
       1},
      {"FlashWrite data not echoed stops at the first chunk",
       [](auto& c) {
         const uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
         // The reply below echoes 9 instead of 4, so the second chunk is never sent.
         return c.FlashWrite(5, 0, 8, data);
       },
       {R({0xB3, 0x01, 0x00, 0x54, 1, 2, 3, 4})},
       Fixed(R({0xB3, 0x01, 0x01, 0x54, 1, 2, 3, 9})),
       0},
      {"FlashWrite refused",
       [](auto& c) {
         const uint8_t data[4] = {1, 2, 3, 4};
         // Reply byte 2 is 0, so an exact data echo still fails.
         return c.FlashWrite(5, 0, 4, data);
       },
       {R({0xB3, 0x01, 0x00, 0x54, 1, 2, 3, 4})},
       Fixed(R({0xB3, 0x01, 0x00, 0x54, 1, 2, 3, 4})),
       0},
      {"FlashWrite offset 2 sends nothing",
       [](auto& c) {
         const uint8_t data[4] = {};
         // Offset 2 is not on a 4-byte step.
         return c.FlashWrite(5, 2, 4, data);
       },
       {},
       Fixed(R({0xB3, 0x01, 0x01})),
       0},
      {"FlashWrite past the page end sends nothing",
       [](auto& c) {
         const uint8_t data[8] = {};
         // 252 + 8 runs past the page end.
         return c.FlashWrite(5, 252, 8, data);
       },
       {},
       Fixed(R({0xB3, 0x01, 0x01})),
       0},
      {"FlashWrite page 16 sends nothing",
       [](auto& c) {
         const uint8_t data[4] = {};
         // 16 does not fit in the high nibble of byte 3.
         return c.FlashWrite(16, 0, 4, data);
       },
       {},
       Fixed(R({0xB3, 0x01, 0x01})),
       0},
      {"FlashRead two chunks",
       [](auto& c) {
         uint8_t out[8] = {};
         // A run passes only if the read succeeds and the bytes land in order.
         int ok = c.FlashRead(5, 0, 8, out);
         const uint8_t want[8] = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7};
         return ok && std::equal(out, out + 8, want) ? 1 : 0;
       },
       {R({0xB3, 0x02, 0x00, 0x04, 0x05}), R({0xB3, 0x02, 0x04, 0x04, 0x05})},
       [](const Report& out) {
         // Data depends on the requested offset, so offset 4 yields A4..A7 and a chunk stored in
         // the wrong place fails the comparison.
         uint8_t base = static_cast<uint8_t>(0xA0 + out[2]);
         return R({0xB3, 0x02, out[2], 0x04, base, uint8_t(base + 1), uint8_t(base + 2), uint8_t(base + 3)});
       },
       1},
      {"FlashRead wrong offset echoed",
       [](auto& c) {
         uint8_t out[4] = {};
         // The reply claims offset 4 while offset 0 was asked for.
         return c.FlashRead(5, 0, 4, out);
       },
       {R({0xB3, 0x02, 0x00, 0x04, 0x05})},
       Fixed(R({0xB3, 0x02, 0x04, 0x04, 1, 2, 3, 4})),
       0},
      {"FlashRead past the page end sends nothing",
       [](auto& c) {
         uint8_t out[8] = {};
         return c.FlashRead(5, 252, 8, out);
       },
       {},
       Fixed(R({0xB3, 0x02})),
       0},
      {"0x21 reply while 0x22 awaited times out",
       [](auto& c) { return c.GetReportRate(); },
       {R({0xB3, 0x22})},
       Fixed(R({0xB3, 0x21, 0x0F, 0x32, 0x10})),
       0},
      {"reply with another report id times out",
       [](auto& c) { return c.GetDpi(); },
       {R({0xB3, 0x21})},
       Fixed(R({0xB4, 0x21, 0x0F, 0x21, 0x43})),
       0},
  };
}

TEST_F(CommandTest, EveryCommandSendsItsBytesAndChecksItsReply) {
  for (const auto& c : CommandCases()) {
    SCOPED_TRACE(c.name);
    // Cleared per case, so Received holds only this case's reports; an empty sent list asserts
    // that nothing went out.
    peer->ClearReceived();
    AnswerWith(c.reply);
    EXPECT_EQ(c.result, c.run(*link));
    EXPECT_EQ(c.sent, peer->Received());
  }
}

TEST_F(CommandTest, EveryCommandFailsWhenNoReplyComes) {
  // The peer never answers, so every command that sends must end by reply time-out.
  peer->SetResponder([](const Report&) { return std::vector<Report>{}; });
  for (const auto& c : CommandCases()) {
    // Cases that send nothing have already failed in the first test and are skipped here.
    if (c.sent.empty()) continue;
    SCOPED_TRACE(c.name);
    peer->ClearReceived();
    EXPECT_EQ(0, c.run(*link));
    // The command still went out before it failed.
    EXPECT_EQ(c.sent.front(), peer->Received().at(0));
  }
}

TEST_F(CommandTest, ALateReplyFailsItsCommandAndDoesNotSpoilTheNext) {
  AnswerWith([](const Report& out) { return R({0xB3, out[1], 0x0F, 0x21, 0x43}); });
  // Twice the reply wait, so GetDpi gives up before its reply comes.
  peer->SetReplyDelay(std::chrono::milliseconds(kShortTimeoutMs * 2));
  EXPECT_EQ(0, link->GetDpi());
  std::this_thread::sleep_for(std::chrono::milliseconds(kShortTimeoutMs * 2));  // late reply lands
  peer->SetReplyDelay(0ms);
  AnswerWith(Fixed(R({0xB3, 0x22, 0x0F, 0x10, 0x32})));
  // The late 0x21 reply arrived while nothing was waiting; this 0x22 command must still take its
  // own reply.
  EXPECT_EQ(1, link->GetReportRate());
  uint8_t steps[4], rates[4];
  link->GetProfileSteps(steps, rates);
  // 0x10, 0x32 unpack low nibble first into rates 0, 1, 2, 3, so the values come from the 0x22
  // reply.
  EXPECT_EQ((std::vector<uint8_t>{0, 1, 2, 3}), std::vector<uint8_t>(rates, rates + 4));
}

TEST_F(CommandTest, WholePageWriteSends64ReportsOfFourBytes) {
  AnswerWith([](const Report& out) { return R({0xB3, 0x01, 0x01, out[3], out[4], out[5], out[6], out[7]}); });
  std::vector<uint8_t> page(kFlashPageSize);
  std::iota(page.begin(), page.end(), 0);
  // 0, 1, 2, … 255 fills the page, so each chunk's data equals its offset k onward.
  EXPECT_EQ(1, link->FlashWrite(7, 0, kFlashPageSize, page.data()));
  auto sent = peer->Received();
  ASSERT_EQ(64u, sent.size());
  for (size_t i = 0; i < sent.size(); ++i) {
    const uint8_t k = static_cast<uint8_t>(i * 4);
    // 0x74 is page 7 with count 4.
    EXPECT_EQ(R({0xB3, 0x01, k, 0x74, k, uint8_t(k + 1), uint8_t(k + 2), uint8_t(k + 3)}), sent[i]);
  }
}

TEST_F(CommandTest, WholePageReadAsksPage5InByte4AndFourBytesInByte3) {
  // Puts the offset in the first data byte and 0xFF in the last, so each chunk's placement in page
  // can be checked.
  AnswerWith([](const Report& out) { return R({0xB3, 0x02, out[2], 0x04, out[2], 0, 0, 0xFF}); });
  std::vector<uint8_t> page(kFlashPageSize);
  EXPECT_EQ(1, link->FlashRead(5, 0, kFlashPageSize, page.data()));
  auto sent = peer->Received();
  ASSERT_EQ(64u, sent.size());
  for (size_t i = 0; i < sent.size(); ++i) {
    EXPECT_EQ(R({0xB3, 0x02, uint8_t(i * 4), 0x04, 0x05}), sent[i]);
    EXPECT_EQ(uint8_t(i * 4), page[i * 4]);
    EXPECT_EQ(0xFF, page[i * 4 + 3]);
  }
}

TEST_F(CommandTest, RepliesAreDecoded) {
  AnswerWith(Fixed(R({0xB3, 0x20, 0, 0, 0x31, 0x20})));
  ASSERT_EQ(1, link->GetDeviceInfo());
  // Byte 4 = 0x31 gives profile 3 (high nibble) and rate 1 (low nibble); byte 5 = 0x20 gives dpi
  // step 2 (high nibble).
  EXPECT_EQ(1, link->GetActiveRate());
  EXPECT_EQ(3, link->GetActiveProfile());
  EXPECT_EQ(2, link->GetActiveDpiStep());

  AnswerWith(Fixed(R({0xB3, 0x21, 0x0F, 0x21, 0x43})));
  ASSERT_EQ(1, link->GetDpi());
  AnswerWith(Fixed(R({0xB3, 0x22, 0x0F, 0x10, 0x32})));
  ASSERT_EQ(1, link->GetReportRate());
  uint8_t steps[4], rates[4];
  link->GetProfileSteps(steps, rates);
  EXPECT_EQ((std::vector<uint8_t>{1, 2, 3, 4}), std::vector<uint8_t>(steps, steps + 4));
  EXPECT_EQ((std::vector<uint8_t>{0, 1, 2, 3}), std::vector<uint8_t>(rates, rates + 4));

  AnswerWith(Fixed(R({0xB3, 0x23, 0x78, 0x56, 0x34, 0x12})));
  // Version bytes 78 56 34 12 read low byte first give 0x12345678; any other value does not match.
  EXPECT_TRUE(link->IdentifyDevice(0x12345678));
  EXPECT_FALSE(link->IdentifyDevice(0x12345679));
}

TEST_F(CommandTest, WriteDeviceSettingsPacksProfilesIntoNibbles) {
  peer->SetResponder(testsupport::EchoReply);
  const uint8_t steps[4] = {1, 2, 3, 4}, rates[4] = {3, 2, 1, 0};
  // Steps pack to 0x21, 0x43, rates {3, 2, 1, 0} pack to 0x23, 0x01, and profile 3 is then
  // selected.
  EXPECT_TRUE(link->WriteDeviceSettings(steps, rates, 3));
  EXPECT_EQ((std::vector<Report>{R({0xB3, 0x21, 0x0F, 0x21, 0x43}), R({0xB3, 0x22, 0x0F, 0x23, 0x01}),
                                 R({0xB3, 0x20, 0x08, 0x03})}),
            peer->Received());
}

TEST_F(CommandTest, WriteDeviceSettingsStopsAtTheFirstFailure) {
  // Neither dpi byte is echoed, so SetDpi fails.
  AnswerWith(Fixed(R({0xB3, 0x21, 0x0F, 0x00, 0x00})));
  const uint8_t steps[4] = {1, 2, 3, 4}, rates[4] = {3, 2, 1, 0};
  EXPECT_FALSE(link->WriteDeviceSettings(steps, rates, 3));
  // Nothing after the first failed command is sent.
  EXPECT_EQ(1u, peer->Received().size());
}

TEST_F(CommandTest, ACommandWhileAnotherIsInFlightFailsWithoutSending) {
  // A long reply wait keeps the first command in flight however slow the machine.
  link.reset();
  // A 5000 ms reply wait keeps GetDpi pending well past the second call.
  link = std::make_unique<CQM27USBComm>(kShortTimeoutMs, 5000);
  ASSERT_EQ(0, link->OpenWithReader(peer->Path()));
  auto first = std::async(std::launch::async, [&] { return link->GetDpi(); });
  // Waits until GetDpi's command has reached the peer, so it is really in flight.
  ASSERT_TRUE(peer->WaitForReceived(1));
  EXPECT_EQ(0, link->GetVersion());
  EXPECT_EQ(LinkFailure::kBusy, link->GetLastFailure());
  // The busy GetVersion never sent anything.
  EXPECT_EQ(1u, peer->Received().size());
  peer->SendInput(R({0xB3, 0x21, 0x0F, 0x21, 0x43}));  // now the first one is answered
  EXPECT_EQ(1, first.get());
}

TEST_F(CommandTest, KeyStatusBecomesKeyStatusMessage) {
  const uint32_t keyStatus = RegisterMessage("KEYSTATUS_MSG");
  peer->SendInput(R({0xB3, 0x24, 0x05, 0x01}));
  ASSERT_TRUE(target.WaitForCount(keyStatus, 1));
  auto messages = target.MessagesOf(keyStatus);
  // Bytes 2 and 3 (0x05, 0x01) become wParam 0x0105, byte 3 in the high byte.
  EXPECT_EQ(0x0105u, messages[0].wParam);
  EXPECT_EQ(0, messages[0].lParam);
  // Posted, not sent.
  EXPECT_FALSE(messages[0].sent);
  EXPECT_EQ(0x0105, link->GetKeyStatus());
}

TEST_F(CommandTest, UnsolicitedModeReportBecomesModeChangeMessage) {
  const uint32_t modeChange = RegisterMessage("MODEDPICHANGE_MSG");
  // No command is waiting, so this 0x20 report is taken as a change made on the mouse.
  peer->SendInput(R({0xB3, 0x20, 0, 0, 0x22, 0x50}));
  ASSERT_TRUE(target.WaitForCount(modeChange, 1));
  auto messages = target.MessagesOf(modeChange);
  EXPECT_EQ(0u, messages[0].wParam);
  EXPECT_EQ(0, messages[0].lParam);
  EXPECT_EQ(2, link->GetActiveProfile());
  EXPECT_EQ(2, link->GetActiveRate());
  // Byte 4 = 0x22 gives profile 2 and rate 2, byte 5 = 0x50 gives dpi step 5.
  EXPECT_EQ(5, link->GetActiveDpiStep());
}

TEST_F(CommandTest, AwaitedRepliesPostNothing) {
  const uint32_t modeChange = RegisterMessage("MODEDPICHANGE_MSG");
  const uint32_t keyStatus = RegisterMessage("KEYSTATUS_MSG");
  peer->SetResponder(testsupport::EchoReply);
  EXPECT_EQ(1, link->GetDeviceInfo());
  EXPECT_EQ(1, link->SetMcuMode(false));
  EXPECT_EQ(1, link->GetDpi());
  EXPECT_EQ(1, link->GetVersion());
  // A key-status report after them proves the earlier ones were delivered.
  peer->SendInput(R({0xB3, 0x24, 0x01}));
  // Reports are handled in arrival order, so once this message shows up, the earlier replies have
  // been handled too.
  ASSERT_TRUE(target.WaitForCount(keyStatus, 1));
  EXPECT_EQ(0u, target.CountOf(modeChange));
}

TEST_F(CommandTest, ShortOrForeignInputReportsChangeNothing) {
  const uint32_t modeChange = RegisterMessage("MODEDPICHANGE_MSG");
  const uint32_t keyStatus = RegisterMessage("KEYSTATUS_MSG");
  // Snapshot of the stored reply bytes, to show that ignored reports change none of them.
  const auto before = link->GetReplyBytes();
  // One byte short of a full report.
  const Report seven = {0xB3, 0x24, 0x05, 0x01, 0, 0, 0};
  // Report id 0xB4 instead of 0xB3.
  const Report foreign = R({0xB4, 0x20, 0, 0, 0x33, 0x70});
  // Straight into the handler, and over the wire.
  link->OnInputReport(seven.data(), seven.size());
  link->OnInputReport(foreign.data(), foreign.size());
  peer->SendInput(seven);
  peer->SendInput(foreign);
  peer->SendInput(R({0xB3, 0x24, 0x02}));  // a marker that does arrive
  ASSERT_TRUE(target.WaitForCount(keyStatus, 1));
  EXPECT_EQ(1u, target.CountOf(keyStatus));
  // The only key status is the marker's 0x02, so the seven-byte report with 0x05, 0x01 was
  // dropped.
  EXPECT_EQ(0x0002u, target.MessagesOf(keyStatus)[0].wParam);
  EXPECT_EQ(0u, target.CountOf(modeChange));
  EXPECT_EQ(0, link->GetActiveProfile());
  EXPECT_EQ(0, link->GetActiveDpiStep());
  EXPECT_EQ(before, link->GetReplyBytes());
}

// The transport's result codes become the reasons the user is told.
TEST(LinkFailureOf, EachTransportCodeHasOneReason) {
  // Each code maps to one reason; several codes may share a reason.
  const std::pair<int, LinkFailure> cases[] = {
      {hid::kOk, LinkFailure::kNone},
      {hid::kErrFileNotFound, LinkFailure::kNoDevice},
      {hid::kErrNotEnoughMemory, LinkFailure::kNoDevice},
      {hid::kErrAccessDenied, LinkFailure::kNoPermission},
      {hid::kErrInvalidHandle, LinkFailure::kNotOpen},
      {hid::kErrDeviceNotConnected, LinkFailure::kGone},
      {hid::kErrTimeout, LinkFailure::kTimedOut},
      {hid::kErrInvalidParameter, LinkFailure::kRefusedArgument},
      {hid::kErrGenFailure, LinkFailure::kDeviceError},
      {hid::kErrOutOfMemory, LinkFailure::kDeviceError},
      {hid::kErrOpenFailed, LinkFailure::kDeviceError},
      {kResultSearchFailed, LinkFailure::kSearchFailed},
  };
  for (const auto& [code, reason] : cases)
    EXPECT_EQ(LinkFailureText(reason), std::string(LinkFailureText(LinkFailureOfResult(code)))) << code;
}

// Each error number and each reason has a text of its own.
TEST(LinkFailureOf, TextsTellTheCausesApart) {
  std::set<std::string> reasons;
  // Walks every value from 0 through kSearchFailed; insert returns false for a text seen before.
  for (int i = 0; i <= static_cast<int>(LinkFailure::kSearchFailed); ++i)
    EXPECT_TRUE(reasons.insert(LinkFailureText(static_cast<LinkFailure>(i))).second) << i;
  std::set<std::string> results;
  for (int code :
       {hid::kOk, hid::kErrFileNotFound, hid::kErrAccessDenied, hid::kErrInvalidHandle,
        hid::kErrNotEnoughMemory, hid::kErrOutOfMemory, hid::kErrGenFailure, hid::kErrInvalidParameter,
        hid::kErrAlreadyExists, hid::kErrOperationAborted, hid::kErrOpenFailed, hid::kErrCantOpen,
        hid::kErrDeviceNotConnected, hid::kErrAlreadyInitialized, hid::kErrInsufficientBuffer,
        hid::kErrTimeout, kResultSearchFailed})
    EXPECT_TRUE(results.insert(ResultText(code)).second) << code << " " << ResultText(code);
}

TEST(CommandWithoutDevice, EveryCommandFailsWhenClosed) {
  // Never opened.
  CQM27USBComm link;
  uint8_t buffer[4] = {};
  EXPECT_EQ(0, link.GetDeviceInfo());
  EXPECT_EQ(0, link.GetVersion());
  EXPECT_EQ(0, link.SetDpi(0x0F, 0, 0));
  EXPECT_EQ(0, link.SetCustomMode(0));
  EXPECT_EQ(0, link.FlashRead(0, 0, 4, buffer));
  EXPECT_EQ(0, link.FlashWrite(0, 0, 4, buffer));
  // The last failure after the attempts above is kNotOpen.
  EXPECT_EQ(LinkFailure::kNotOpen, link.GetLastFailure());
  EXPECT_FALSE(link.IdentifyDevice(0));
}

// A plain single-threaded device: it echoes every output report back as the
// reply and hands each input report to every connection with a blocking
// send, so one connection that is never read stalls the whole device.
class BlockingEchoDevice {
 public:
  explicit BlockingEchoDevice(const std::string& path) : path_(path) {
    // Sequenced packets keep each report a separate message, as recv of one packet below expects.
    listen_ = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path was zeroed and at most size - 1 bytes are copied, so the path stays NUL-terminated.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    EXPECT_EQ(0, bind(listen_, reinterpret_cast<sockaddr*>(&address), sizeof address));
    // Backlog of 16 pending connections.
    EXPECT_EQ(0, listen(listen_, 16));
    vhid::Hello hello;
    hello.vendorId = 0x1D57;
    hello.productId = 0xFA60;
    hello.versionNumber = 0x0200;
    hello.reportDescriptor = testsupport::MouseVendorDescriptor();
    // Sent first on each new connection before any report.
    hello_ = vhid::EncodeHello(hello);
    thread_ = std::thread([this] { Run(); });
  }
  ~BlockingEchoDevice() {
    // Run checks stop_ at least every 50 ms, the poll timeout.
    stop_ = true;
    {
      std::lock_guard guard(lock_);
      // Shutdown, not close: it wakes Run while the descriptors are still valid; they are closed
      // after the join.
      shutdown(listen_, SHUT_RDWR);
      for (int fd : connections_) shutdown(fd, SHUT_RDWR);  // ends a blocked send
    }
    thread_.join();
    for (int fd : connections_) close(fd);
    close(listen_);
    unlink(path_.c_str());
  }

 private:
  void Run() {
    while (!stop_) {
      // The descriptor list is rebuilt each round, so connections added or removed in the previous
      // round take effect.
      std::vector<pollfd> fds{{listen_, POLLIN, 0}};
      {
        std::lock_guard guard(lock_);
        for (int fd : connections_) fds.push_back({fd, POLLIN, 0});
      }
      if (poll(fds.data(), fds.size(), 50) <= 0) continue;
      if (fds[0].revents & POLLIN) {
        int fd = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
        // A connection is kept only if the hello went out; MSG_NOSIGNAL turns a closed peer into
        // an error instead of SIGPIPE.
        if (fd >= 0 && send(fd, hello_.data(), hello_.size(), MSG_NOSIGNAL) > 0) {
          std::lock_guard guard(lock_);
          connections_.push_back(fd);
        } else if (fd >= 0) {
          close(fd);
        }
      }
      for (size_t i = 1; i < fds.size(); ++i) {
        if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        uint8_t packet[64];
        // MSG_DONTWAIT: a hang-up or error with nothing queued returns at once.
        ssize_t n = recv(fds[i].fd, packet, sizeof packet, MSG_DONTWAIT);
        // Zero or an error means the connection is gone: it is dropped and closed.
        if (n <= 0) {
          std::lock_guard guard(lock_);
          std::erase(connections_, fds[i].fd);
          close(fds[i].fd);
          continue;
        }
        std::vector<int> everyone;
        {
          std::lock_guard guard(lock_);
          everyone = connections_;
        }
        // A blocking send to every connection, the sender included: one full, unread connection
        // stops this loop and the whole device.
        for (int fd : everyone) send(fd, packet, static_cast<size_t>(n), MSG_NOSIGNAL);
      }
    }
  }

  // The socket file, unlinked by the destructor.
  std::string path_;
  int listen_ = -1;
  std::vector<uint8_t> hello_;
  std::mutex lock_;
  // Guarded by lock_; Run and the destructor both use it.
  std::vector<int> connections_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

TEST(CommandLinkTraffic, ManyRepliesDoNotStallADeviceThatSendsToEveryConnection) {
  TempDeviceDir dir;
  BlockingEchoDevice device(dir.Devices() + "/blocking.vhid");
  CQM27USBComm link(kShortTimeoutMs, kShortTimeoutMs);
  // The link may hold more than one connection to the device; each needs to be drained, or the
  // device stalls.
  ASSERT_EQ(0, link.OpenWithReader(dir.Devices() + "/blocking.vhid"));
  // Far more replies than a connection's unread queue holds.
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(1, link.GetVersion()) << "command " << i;
  // Stops the reader before the device's destructor shuts its connections.
  link.Close();
}

}  // namespace
}  // namespace qm27
