// The apply against the virtual mouse: what it reads, erases and writes, and
// what the user is left with when the mouse goes away or stops answering at
// any command.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>

#include "image_test_util.h"
#include "mouse_fixture.h"
#include "qm27/fs/testsupport.h"
#include "qm27/headless/headless_apply.h"
#include "qm27/comm/qm27_usb_comm.h"
#include "qm27/testsupport/temp_device_dir.h"

namespace qm27 {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::Ev;
using test::FlashEquals;
using test::FlashOf;
using test::StateOf;
using Clock = std::chrono::steady_clock;

using test::FaultedLink;
using test::kFaultTimeoutMs;
enum class Fault { kDropReply, kUnplug };

constexpr std::size_t kPageCommands = kImagePageSize / 4;
// ReadImage, ReadState, WriteImage with all five pages changed, WriteState.
constexpr std::size_t kReadImageCommands = 2 + 5 * kPageCommands;
constexpr std::size_t kReadStateCommands = 3;
constexpr std::size_t kWriteImageCommands = 2 + 5 * (2 * kPageCommands + 1);
constexpr std::size_t kFullApplyCommands = kReadImageCommands + kReadStateCommands + kWriteImageCommands + 3;

FlashPage Pattern(uint8_t seed) {
  FlashPage page;
  for (std::size_t i = 0; i < page.size(); ++i) page[i] = static_cast<uint8_t>(seed * 29 + 5 * i);
  return page;
}

class ApplyTest : public ::testing::Test {
 protected:
  ApplyTest() : macros_(test::EmptyStore()), profiles_(std::make_unique<Profiles>()) {
    PlugOldConfiguration();
    // What the files hold before the apply: the factory profiles.
    profiles_->working = test::FactoryProfiles();
    profiles_->applied = profiles_->working;
    EXPECT_TRUE(SaveSlotFiles(profiles_->working).ok());
    oldFiles_ = SlotFileBytes();
    // What the user edited: every profile's page and the settings page change.
    const uint8_t ctrlC =
        test::AddMacro(*macros_, {{0xA2, false, 0}, {0x43, false, 100}, {0x43, true, 0}, {0xA2, true, 0}});
    const uint8_t looped = test::AddMacro(*macros_, {{0x41, false, 2500}}, true, 7);
    for (int i = 0; i < kProfileCount; ++i) {
      test::Assign(profiles_->working[i], i, kMajorLeftDoubleClick);
      test::Assign(profiles_->working[i], 8 - i, kMajorMacro, i % 2 ? ctrlC : looped);
      profiles_->working[i].currentDpiLevel = static_cast<uint8_t>(i + 1);
      profiles_->working[i].reportRate = static_cast<uint8_t>(3 - i);
    }
    ownMacro_ = test::AddMacro(*macros_, {{0x42, false, 16}});
    test::Assign(profiles_->working[2], 5, kMajorMacro, ownMacro_);
  }

  // A mouse as it was before: foreign pages, profile 3 active.
  void PlugOldConfiguration() {
    mouse_.reset();
    std::map<uint8_t, FlashPage> pages;
    for (uint8_t page : kImagePageNumbers) pages[page] = Pattern(page);
    mouse_ = test::StartMouse(dir_.Devices(), dir_.File("flash.bin"), pages);
    ASSERT_TRUE(mouse_);
    mouse_->SelectProfile(2);
    Mark();
  }

  void Mark() { start_ = mouse_->CommandsReceived(); }
  uint64_t Since() const { return mouse_->CommandsReceived() - start_; }

  // A link with the product's time-outs, short ones from report number
  // faulted on.
  std::unique_ptr<CQM27USBComm> Connect(uint64_t faulted = 0) {
    auto link = std::make_unique<FaultedLink>(faulted);
    EXPECT_EQ(link->OpenWithReader(mouse_->SocketPath()), 0);
    return link;
  }

  // A connection's apply with a fresh image, as qm27tctl apply runs it.
  ApplyOutcome Apply(Profiles& profiles, int shown = -1, std::optional<fs::path> backup = std::nullopt,
                     uint64_t faulted = 0) {
    auto link = Connect(faulted);
    image_ = std::make_unique<DeviceImage>();
    return ApplyToMouse(*link, *image_, state_, profiles, *macros_, shown, backup);
  }

  fs::path Backup() const { return *ConfigFolderPath() / "backup" / "mouse"; }

  std::vector<Bytes> SlotFileBytes() const {
    std::vector<Bytes> files;
    const auto folder = ConfigFolderPath();
    for (int i = 0; i < kProfileCount; ++i) files.push_back(testing::ReadAll(SlotFilePath(*folder, i)));
    return files;
  }

  std::vector<Bytes> Records(const ProfileSet& set) const {
    std::vector<Bytes> records;
    for (const ProfileRecord& r : set) records.emplace_back(RecordBytes(r).begin(), RecordBytes(r).end());
    return records;
  }

  // The image and state the working profiles make on this mouse.
  void ExpectMouseHoldsWorkingProfiles(int shown) {
    DeviceImage expected;
    const FlashPage old5 = Pattern(5), flash5 = FlashOf(*mouse_, 5);
    std::copy(flash5.begin(), flash5.end(), expected.SettingsBytes().begin());
    DeviceState state;
    ASSERT_TRUE(BuildImage(profiles_->working, *macros_, shown, expected, state).ok);
    EXPECT_TRUE(FlashEquals(*mouse_, expected));
    EXPECT_EQ(StateOf(*mouse_), state);
    for (std::size_t i = 176; i < 192; ++i) EXPECT_EQ(flash5[i], old5[i]) << i;
    for (std::size_t i = 224; i < 256; ++i) EXPECT_EQ(flash5[i], old5[i]) << i;
    for (std::size_t i = 128; i < 176; ++i) EXPECT_EQ(flash5[i], old5[i]) << i;  // the light table
  }

  testsupport::TempDeviceDir dir_;
  std::unique_ptr<vmouse::VirtualMouse> mouse_;
  uint64_t start_ = 0;
  std::unique_ptr<MacroStore> macros_;
  std::unique_ptr<Profiles> profiles_;
  std::unique_ptr<DeviceImage> image_;
  DeviceState state_;
  std::vector<Bytes> oldFiles_;
  uint8_t ownMacro_ = 0;  // played by profile 2 only
};

TEST_F(ApplyTest, FullApplyProgramsEveryPageThenTheStateThenSavesTheFiles) {
  Mark();
  const ApplyOutcome outcome = Apply(*profiles_);
  ASSERT_TRUE(outcome.ok()) << outcome.Message();
  EXPECT_EQ(Since(), kFullApplyCommands);
  ExpectMouseHoldsWorkingProfiles(2);  // the mouse's active profile stays shown
  EXPECT_EQ(SlotFileBytes(), Records(profiles_->working));
  EXPECT_EQ(Records(profiles_->applied), Records(profiles_->working));
}

TEST_F(ApplyTest, UnchangedApplyReadsFivePagesWritesNoneAndSendsTheState) {
  ASSERT_TRUE(Apply(*profiles_, 1).ok());
  Mark();
  ASSERT_TRUE(Apply(*profiles_, 3).ok());
  // ReadImage, then WriteImage's read-back, then the three state commands.
  EXPECT_EQ(Since(), 2 * kReadImageCommands + 3);
  ExpectMouseHoldsWorkingProfiles(3);
}

TEST_F(ApplyTest, AChangeInOneProfileErasesAndWritesExactlyItsPage) {
  struct Case {
    const char* what;
    std::function<void()> change;
    std::set<uint8_t> pages;
  };
  const Case cases[] = {
      {"a macro only profile 2 plays",
       [&] { macros_->macros[ownMacro_ - kFirstMacroMinor].events[0].keyCode = 0x43; },
       {2}},
      {"a button of profile 1", [&] { test::Assign(profiles_->working[1], 4, kMajorOff); }, {5}},
      {"a sequence of profile 3",
       [&] { test::Assign(profiles_->working[3], 6, kMajorLeftDoubleClick); },
       {3, 5}},
      {"the DPI levels of profile 0", [&] { SetDpiLevelValue(profiles_->working[0], 2, 5); }, {5}},
  };
  ASSERT_TRUE(Apply(*profiles_, 0).ok());
  for (const Case& c : cases) {
    std::map<uint8_t, FlashPage> before;
    for (uint8_t page : kImagePageNumbers) before[page] = FlashOf(*mouse_, page);
    c.change();
    Mark();
    ASSERT_TRUE(Apply(*profiles_, 0).ok()) << c.what;
    // Two reads of every page, one erase and one write of each changed one, the state.
    EXPECT_EQ(Since(), 2 * kReadImageCommands + c.pages.size() * (1 + kPageCommands) + 3) << c.what;
    for (uint8_t page : kImagePageNumbers)
      EXPECT_EQ(FlashOf(*mouse_, page) != before[page], c.pages.count(page) == 1) << c.what << int(page);
    ExpectMouseHoldsWorkingProfiles(0);
  }
}

TEST_F(ApplyTest, AProfileThatDoesNotFitSendsNothingAfterTheRead) {
  const uint8_t big = test::AddMacro(*macros_, std::vector<Ev>(40, Ev{0x41, false, 2500}));
  test::Assign(profiles_->working[1], 0, kMajorMacro, big);
  test::Assign(profiles_->working[1], 1, kMajorMacro, big);
  Mark();
  const ApplyOutcome outcome = Apply(*profiles_, 0);
  EXPECT_EQ(outcome.status, ApplyStatus::kNoSpace);
  EXPECT_EQ(outcome.Message(), " 设置配置文件2 存储器空间不够!");
  EXPECT_EQ(Since(), kReadImageCommands);
  EXPECT_EQ(SlotFileBytes(), oldFiles_);
}

TEST_F(ApplyTest, TheBackupIsTakenOnceBeforeTheFirstProgramming) {
  const fs::path backup = Backup();
  ASSERT_TRUE(Apply(*profiles_, 0, backup).ok());
  for (uint8_t page : kImagePageNumbers) {
    const FlashPage old = Pattern(page);
    EXPECT_EQ(testing::ReadAll(backup / ("page" + std::to_string(page) + ".bin")),
              Bytes(old.begin(), old.end()));
  }
  test::Assign(profiles_->working[0], 5, kMajorOff);
  ASSERT_TRUE(Apply(*profiles_, 0, backup).ok());
  const FlashPage old0 = Pattern(0);
  EXPECT_EQ(testing::ReadAll(backup / "page0.bin"), Bytes(old0.begin(), old0.end()));  // never overwritten
  EXPECT_FALSE(fs::exists(backup.string() + ".partial"));

  // Putting it back restores the five pages as they were.
  auto link = Connect();
  DeviceImage restored;
  ASSERT_TRUE(LoadPageFiles(backup, restored));
  restored.keptBytesFromDevice = true;
  ASSERT_TRUE(WriteImage(*link, restored));
  for (uint8_t page : kImagePageNumbers) EXPECT_EQ(FlashOf(*mouse_, page), Pattern(page)) << int(page);
}

TEST_F(ApplyTest, MessagesOfTheFailures) {
  EXPECT_EQ((ApplyOutcome{ApplyStatus::kImageWriteFailed, 0, {}}).Message(), "保存至存储器数据失败！");
  EXPECT_EQ((ApplyOutcome{ApplyStatus::kStateWriteFailed, 0, {}}).Message(), "保存配置数据失败！");
  EXPECT_EQ((ApplyOutcome{ApplyStatus::kNoSpace, 4, {}}).Message(), " 设置配置文件4 存储器空间不够!");
}

TEST_F(ApplyTest, MessagesNameTheLinksReason) {
  EXPECT_EQ((ApplyOutcome{ApplyStatus::kImageWriteFailed, 0, {}, LinkFailure::kGone}).MessageWithReason(),
            "保存至存储器数据失败！ (the mouse went away (unplugged) during the command)");
  EXPECT_EQ(
      (ApplyOutcome{ApplyStatus::kReadFailed, 0, "settings", LinkFailure::kTimedOut}).MessageWithReason(),
      "reading the mouse's settings failed (the mouse did not answer in time)");
  EXPECT_EQ((ApplyOutcome{ApplyStatus::kNoSpace, 2, {}}).MessageWithReason(),
            " 设置配置文件2 存储器空间不够!");
}

// A backup, or the settings page kept until programming succeeded, that
// cannot be saved stops the apply after its reads: nothing is programmed.
TEST_F(ApplyTest, ABackupThatCannotBeSavedProgramsNothing) {
  struct Case {
    const char* what;
    bool backupThere;
    const char* failingFile;  // part of the name of the file that cannot be made
  };
  const Case cases[] = {
      {"the first backup", false, ".page"},
      {"the settings page kept during programming", true, "pending-page5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::error_code ignored;
    fs::remove_all(Backup(), ignored);
    if (c.backupThere) {
      Profiles first = *profiles_;
      ASSERT_TRUE(Apply(first, 0, Backup()).ok());
      ASSERT_TRUE(SaveSlotFiles(profiles_->applied).ok());  // the old files again
      PlugOldConfiguration();
    }
    testing::ScopedWriteFault fault([&](WriteStep step, const fs::path& temp) {
      return step == WriteStep::kCreateTemp &&
                     temp.filename().string().find(c.failingFile) != std::string::npos
                 ? ENOSPC
                 : 0;
    });
    Profiles profiles = *profiles_;
    Mark();
    const ApplyOutcome outcome = Apply(profiles, -1, Backup());
    EXPECT_EQ(outcome.status, ApplyStatus::kBackupFailed);
    EXPECT_NE(outcome.Message().find("nothing programmed"), std::string::npos) << outcome.Message();
    EXPECT_EQ(Since(), kReadImageCommands + kReadStateCommands);
    for (uint8_t page : kImagePageNumbers) EXPECT_EQ(FlashOf(*mouse_, page), Pattern(page)) << int(page);
    EXPECT_FALSE(mouse_->State().testMode);
    EXPECT_EQ(SlotFileBytes(), oldFiles_);
    EXPECT_EQ(Records(profiles.applied), Records(profiles_->applied));
  }
}

// The mouse is programmed, but the slot files cannot be replaced: the apply
// says so, the old files stay whole, and the applied profiles are what the
// mouse now holds.
TEST_F(ApplyTest, SlotFilesThatCannotBeSavedLeaveTheMouseProgrammed) {
  testing::ScopedWriteFault fault([](WriteStep step, const fs::path& temp) {
    return step == WriteStep::kReplace && temp.filename().string().rfind(".default", 0) == 0 ? ENOSPC : 0;
  });
  const ApplyOutcome outcome = Apply(*profiles_, 1);
  EXPECT_EQ(outcome.status, ApplyStatus::kSaveFailed);
  EXPECT_NE(outcome.Message().find("default0"), std::string::npos) << outcome.Message();
  ExpectMouseHoldsWorkingProfiles(1);
  EXPECT_FALSE(mouse_->State().testMode);
  EXPECT_EQ(SlotFileBytes(), oldFiles_);
  EXPECT_EQ(Records(profiles_->applied), Records(profiles_->working));
}

// A programming run that fails sends nothing more, not even the return to
// normal mode: the mouse stays in test mode until the next apply, which
// leaves it in normal mode.
TEST_F(ApplyTest, AFailedProgrammingRunLeavesTheMouseInTestModeUntilTheNextApply) {
  const uint64_t faulted = kReadImageCommands + kReadStateCommands + 10;  // a page read-back
  mouse_->DropReplyAtCommand(mouse_->CommandsReceived() + faulted);
  Profiles profiles = *profiles_;
  const ApplyOutcome failed = Apply(profiles, -1, std::nullopt, faulted);
  EXPECT_EQ(failed.status, ApplyStatus::kImageWriteFailed);
  EXPECT_EQ(failed.failure, LinkFailure::kTimedOut);
  EXPECT_TRUE(mouse_->State().testMode);

  ASSERT_TRUE(Apply(profiles).ok());
  EXPECT_FALSE(mouse_->State().testMode);
  ExpectMouseHoldsWorkingProfiles(2);
}

// The status an apply must end with when command k fails.
ApplyStatus ExpectedStatus(std::size_t k) {
  if (k < kReadImageCommands + kReadStateCommands) return ApplyStatus::kReadFailed;
  if (k < kReadImageCommands + kReadStateCommands + kWriteImageCommands)
    return ApplyStatus::kImageWriteFailed;
  return ApplyStatus::kStateWriteFailed;
}

// Command indexes to fail: every one with QM27T_FAULT_SWEEP=full, else the
// boundaries of each stage and an even spread between them.
std::vector<std::size_t> SweepIndexes() {
  std::set<std::size_t> ks;
  const char* mode = std::getenv("QM27T_FAULT_SWEEP");
  const bool full = mode && std::string(mode) == "full";
  for (std::size_t k = 0; k < kFullApplyCommands; k += full ? 1 : 89) ks.insert(k);
  for (std::size_t edge : {std::size_t{0}, kReadImageCommands, kReadImageCommands + kReadStateCommands,
                           kReadImageCommands + kReadStateCommands + kWriteImageCommands, kFullApplyCommands})
    for (std::size_t k = edge >= 2 ? edge - 2 : 0; k < std::min(edge + 2, kFullApplyCommands); ++k)
      ks.insert(k);
  return {ks.begin(), ks.end()};
}

class FaultSweep : public ApplyTest, public ::testing::WithParamInterface<Fault> {};

TEST_P(FaultSweep, EveryCommandFailingLeavesFilesAndAppliedProfilesAndAFollowingApplyConverges) {
  const auto faultTime = std::chrono::milliseconds(2 * kFaultTimeoutMs + 1000);
  const std::vector<Bytes> oldApplied = Records(profiles_->applied);
  for (std::size_t k : SweepIndexes()) {
    SCOPED_TRACE("command " + std::to_string(k));
    PlugOldConfiguration();
    if (GetParam() == Fault::kUnplug) {
      mouse_->UnplugAtCommand(k + 1);
    } else {
      mouse_->DropReplyAtCommand(k + 1);
    }
    Profiles profiles = *profiles_;
    const auto start = Clock::now();
    const ApplyOutcome outcome = Apply(profiles, -1, Backup(), k + 1);
    EXPECT_LT(Clock::now() - start, faultTime);
    EXPECT_EQ(outcome.status, ExpectedStatus(k)) << outcome.Message();
    EXPECT_EQ(outcome.failure, GetParam() == Fault::kUnplug ? LinkFailure::kGone : LinkFailure::kTimedOut)
        << outcome.MessageWithReason();
    EXPECT_EQ(Since(), k + 1);  // nothing after the failing command
    EXPECT_EQ(SlotFileBytes(), oldFiles_);
    EXPECT_EQ(Records(profiles.applied), oldApplied);

    if (!mouse_->IsPlugged()) {
      ASSERT_TRUE(mouse_->Plug());
    }
    const ApplyOutcome again = Apply(profiles, -1, Backup());
    ASSERT_TRUE(again.ok()) << again.Message();
    EXPECT_FALSE(fs::exists(PendingSettingsPath(Backup())));
    ExpectMouseHoldsWorkingProfiles(2);
    EXPECT_EQ(SlotFileBytes(), Records(profiles_->working));
    ASSERT_TRUE(SaveSlotFiles(profiles_->applied).ok());  // the old files for the next round
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultSweep, ::testing::Values(Fault::kDropReply, Fault::kUnplug),
                         [](const auto& info) {
                           return info.param == Fault::kUnplug ? "Unplug" : "DropReply";
                         });

}  // namespace
}  // namespace qm27
