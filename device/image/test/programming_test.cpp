// Reading and programming the virtual mouse's flash pages and state.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "mouse_fixture.h"
#include "qm27/image/device_programming.h"
#include "qm27/comm/qm27_usb_comm.h"
#include "qm27/testsupport/temp_device_dir.h"

namespace qm27 {
namespace {

using test::FlashEquals;
using test::FlashOf;
using test::StateOf;

// kImagePageSize / 4 is the number of commands used to move one page.
constexpr uint64_t kPageCommands = kImagePageSize / 4;
// The 2 covers entering and leaving test mode; the rest covers the five page reads.
constexpr uint64_t kReadImageCommands = 2 + 5 * kPageCommands;

FlashPage Pattern(uint8_t seed) {
  FlashPage page;
  // Each page gets distinct bytes: seed 2 gives 2, 5, 8, … wrapping at 256, so a page read from
  // the wrong place shows.
  for (std::size_t i = 0; i < page.size(); ++i) page[i] = static_cast<uint8_t>(seed + 3 * i);
  return page;
}

class ProgrammingTest : public ::testing::Test {
 protected:
  ProgrammingTest() {
    std::map<uint8_t, FlashPage> pages;
    for (uint8_t page : kImagePageNumbers) pages[page] = Pattern(page);
    // Each image page starts out as its own Pattern(page), so reads can be checked against it.
    mouse_ = test::StartMouse(dir_.Devices(), dir_.File("flash.bin"), pages);
    EXPECT_TRUE(mouse_);
    link_ = std::make_unique<CQM27USBComm>();
    EXPECT_EQ(link_->OpenWithReader(mouse_->SocketPath()), 0);
  }

  // Commands from now on.
  uint64_t Since() const { return mouse_->CommandsReceived() - start_; }
  // The mouse's counter runs across every link, so Since() subtracts the value taken here.
  void Mark() { start_ = mouse_->CommandsReceived(); }
  // A fresh link that waits briefly only for its faulted-th command (0 =
  // none); commands are counted from here.
  void Reconnect(uint64_t faulted = 0) {
    Mark();
    link_ = std::make_unique<test::FaultedLink>(faulted);
    ASSERT_EQ(link_->OpenWithReader(mouse_->SocketPath()), 0);
  }
  // Loses the reply of the k-th command (0-based) from now on.
  void DropReplyAt(uint64_t k) {
    // The link counts its writes from 1, so the 0-based k-th command is write k + 1, and that
    // write gets the short time-out so the lost reply fails quickly.
    Reconnect(k + 1);
    // The mouse counts commands overall, so the same command there is start_ + k + 1; Reconnect
    // has just set start_.
    mouse_->DropReplyAtCommand(start_ + k + 1);
  }

  testsupport::TempDeviceDir dir_;
  std::unique_ptr<vmouse::VirtualMouse> mouse_;
  std::unique_ptr<CQM27USBComm> link_;
  uint64_t start_ = 0;
};

TEST_F(ProgrammingTest, ReadImageReadsTheFivePagesInTestMode) {
  DeviceImage image;
  std::vector<ProgrammingProgress> progress;
  Mark();
  ASSERT_TRUE(ReadImage(*link_, image, [&](const ProgrammingProgress& p) { progress.push_back(p); }));
  for (uint8_t page : kImagePageNumbers) {
    const auto bytes = image.Page(page);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), Pattern(page).begin())) << int(page);
  }
  EXPECT_TRUE(image.keptBytesFromDevice);
  EXPECT_EQ(Since(), kReadImageCommands);
  EXPECT_FALSE(mouse_->State().testMode);
  ASSERT_EQ(progress.size(), 5u);
  EXPECT_EQ(progress.back(), (ProgrammingProgress{5, 0, 0}));
}

TEST_F(ProgrammingTest, AFailedReadStopsAtOnceAndLeavesTheImage) {
  // Drops the reply at the first, second, 200th and last command of a read.
  for (uint64_t k : {uint64_t{0}, uint64_t{1}, uint64_t{200}, kReadImageCommands - 1}) {
    DropReplyAt(k);
    DeviceImage image;
    const LinkResult read = ReadImage(*link_, image);
    EXPECT_FALSE(read) << k;
    EXPECT_EQ(read.failure, LinkFailure::kTimedOut) << k;
    // Since() equal to k + 1 shows that nothing was sent after the failed command.
    EXPECT_EQ(Since(), k + 1) << k;
    EXPECT_FALSE(image.keptBytesFromDevice);
    // Page 2 still 0xFF shows that the mouse's pattern was not copied into the image.
    EXPECT_EQ(image.Page(2)[0], 0xFF);
  }
}

TEST_F(ProgrammingTest, UnchangedImageReadsFivePagesAndWritesNone) {
  DeviceImage image;
  ASSERT_TRUE(ReadImage(*link_, image));
  std::vector<ProgrammingProgress> progress;
  Mark();
  ASSERT_TRUE(WriteImage(*link_, image, [&](const ProgrammingProgress& p) { progress.push_back(p); }));
  EXPECT_EQ(Since(), kReadImageCommands);  // test mode, five page reads, normal mode
  EXPECT_EQ(progress.back(), (ProgrammingProgress{5, 0, 0}));
  EXPECT_TRUE(FlashEquals(*mouse_, image));
  EXPECT_FALSE(mouse_->State().testMode);
}

TEST_F(ProgrammingTest, OnlyTheChangedPageIsErasedAndWritten) {
  for (uint8_t changed : kImagePageNumbers) {
    DeviceImage image;
    ASSERT_TRUE(ReadImage(*link_, image));
    // Flipping one bit of the very last byte shows that the comparison covers the whole page.
    image.Page(changed)[kImagePageSize - 1] ^= 0x01;  // the last word only
    Mark();
    ProgrammingProgress last;
    ASSERT_TRUE(WriteImage(*link_, image, [&](const ProgrammingProgress& p) { last = p; }));
    EXPECT_EQ(Since(), kReadImageCommands + 1 + kPageCommands) << int(changed);  // one erase, one page write
    EXPECT_EQ(last, (ProgrammingProgress{5, 1, 1}));
    EXPECT_TRUE(FlashEquals(*mouse_, image)) << int(changed);
  }
}

TEST_F(ProgrammingTest, KeptBytesOfAnImageNotReadFromThisMouseComeFromTheMouse) {
  DeviceImage image;  // never read: its kept bytes are placeholders
  image.SetDefaultsByte();
  ASSERT_TRUE(WriteImage(*link_, image));
  const FlashPage mouse5 = Pattern(5), flash5 = FlashOf(*mouse_, 5);
  for (std::size_t i = 0; i < kImagePageSize; ++i) {
    // This image never read the mouse, so bytes 176 to 191 and 224 onwards, except the reset byte,
    // are expected to come from the mouse's own page 5. The reset byte is expected to be 15 after
    // SetDefaultsByte, and every other byte 0xFF.
    const bool kept = (i >= 176 && i < 192) || (i >= 224 && i != kSettingsPageResetByte);
    const uint8_t expected = kept ? mouse5[i] : (i == kSettingsPageResetByte ? 15 : 0xFF);
    EXPECT_EQ(flash5[i], expected) << i;
  }
  EXPECT_TRUE(FlashEquals(*mouse_, image));
}

// A programming run ends with the reason of the command that failed.
TEST_F(ProgrammingTest, AFailedProgrammingRunPassesUpTheReason) {
  struct Case {
    const char* what;
    std::function<void()> inject;
    LinkFailure expected;
  };
  const uint64_t aPageWrite = kReadImageCommands + 20;  // page 0 is read back, erased, then written
  const Case cases[] = {
      {"a lost reply", [&] { DropReplyAt(aPageWrite); }, LinkFailure::kTimedOut},
      {"a reply that does not confirm",
       [&] {
         Reconnect();
         // A fresh link with no faulted write, and the mouse told to spoil one reply.
         mouse_->CorruptReplies(1);
       },
       LinkFailure::kBadReply},
      {"unplugged",
       [&] {
         // The write that meets the unplug gets the short time-out, so the missing reply does not
         // hold the run for the full time.
         Reconnect(aPageWrite + 1);
         mouse_->UnplugAtCommand(start_ + aPageWrite + 1);
       },
       LinkFailure::kGone},
  };
  // Each injected fault must come back as its own LinkFailure, not a generic one.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeviceImage image;  // differs from every page
    // Flipping byte 0 of page 0 guarantees that WriteImage has a page to erase and write.
    image.Page(0)[0] ^= 0xFF;
    c.inject();
    const LinkResult written = WriteImage(*link_, image);
    EXPECT_FALSE(written);
    EXPECT_EQ(written.failure, c.expected) << LinkFailureText(written.failure);
  }
}

TEST_F(ProgrammingTest, StateIsWrittenAndReadBack) {
  // Profile 2, with four DPI steps and four report rates.
  const DeviceState wanted{2, {1, 5, 0, 3}, {3, 0, 2, 1}};
  Mark();
  ASSERT_TRUE(WriteState(*link_, wanted));
  // WriteState takes three commands; the next test fails each of them in turn.
  EXPECT_EQ(Since(), 3u);
  EXPECT_EQ(StateOf(*mouse_), wanted);
  DeviceState read;
  ASSERT_TRUE(ReadState(*link_, read));
  EXPECT_EQ(read, wanted);
}

TEST_F(ProgrammingTest, WriteStateStopsAtTheFirstFailure) {
  for (uint64_t k = 0; k < 3; ++k) {
    DropReplyAt(k);
    const LinkResult sent = WriteState(*link_, DeviceState{1, {1, 1, 1, 1}, {1, 1, 1, 1}});
    EXPECT_FALSE(sent) << k;
    EXPECT_EQ(sent.failure, LinkFailure::kTimedOut) << k;
    // The run stops at the failed command, so exactly k + 1 commands arrive.
    EXPECT_EQ(Since(), k + 1);
  }
}

}  // namespace
}  // namespace qm27
