// Runs qm27tctl's image commands as a user would.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "image_test_util.h"
#include "mouse_fixture.h"
#include "qm27/image/device_image.h"
#include "qm27/fs/testsupport.h"
#include "qm27/headless/headless_apply.h"
#include "tool_run.h"

namespace qm27 {
namespace {
namespace fs = std::filesystem;
using ::qm27::test::Bytes;
using ::qm27::test::Ev;
using testing::ReadAll;
using testing::ScopedEnv;
using testing::TempFolder;
using testing::WriteRaw;

using cli::test::ToolRun;

// Points QM27T_DATA_HOME at the test's temporary folder and creates the configuration folder
// beneath it, where the tool finds the slot files and sequence.dat. ScopedEnv puts the variable
// back when the fixture ends.
class ImageCommands : public ::testing::Test {
 protected:
  ImageCommands() : dataHome_("QM27T_DATA_HOME", temp_.path().c_str()) { fs::create_directories(Config()); }

  fs::path Config() const { return temp_.path() / "Vavivi rozer" / "Config"; }

  // prefix is handed to RunTool unchanged; the tests pass WithoutPermissionOverride() there.
  ToolRun Tool(const std::string& arguments, const std::string& prefix = {}) {
    return cli::test::RunTool(temp_.path(), arguments, prefix);
  }

  // Writes one profile's raw record bytes as slot file defaultN, the form the tool reads back.
  void WriteSlot(int slot, const ProfileRecord& record) {
    const auto bytes = RecordBytes(record);
    WriteRaw(Config() / ("default" + std::to_string(slot)), {bytes.begin(), bytes.end()});
  }
  void WriteMacros(const MacroStore& store) {
    const auto bytes = RecordBytes(store);
    WriteRaw(Config() / "sequence.dat", {bytes.begin(), bytes.end()});
  }

  TempFolder temp_;
  ScopedEnv dataHome_;
};

// Profile 1 gets a macro on button 3 and profile 2 another DPI level, so the build differs from a
// factory one. The expected pages come from BuildImage with profile 0 active.
TEST_F(ImageCommands, BuildWritesThePagesTheSlotFilesMake) {
  auto store = test::EmptyStore();
  ProfileSet profiles = test::FactoryProfiles();
  test::Assign(
      profiles[1], 3, kMajorMacro,
      test::AddMacro(*store, {{0xA2, false, 0}, {0x43, false, 100}, {0x43, true, 0}, {0xA2, true, 0}}));
  profiles[2].currentDpiLevel = 1;
  for (int i = 0; i < kProfileCount; ++i) WriteSlot(i, profiles[i]);
  WriteMacros(*store);

  const ToolRun run = Tool("build --out out");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  DeviceImage expected;
  DeviceState state;
  ASSERT_TRUE(BuildImage(profiles, *store, 0, expected, state).ok);
  for (uint8_t page : {0, 1, 2, 3}) {
    const auto bytes = expected.Page(page);
    EXPECT_EQ(ReadAll(temp_.path() / "out" / ("page" + std::to_string(page) + ".bin")),
              Bytes(bytes.begin(), bytes.end()))
        << int(page);
  }
  // Page 5 is compared only where the build writes it: bytes 0 to 127 and 192 to 223. With no
  // base, bytes 176 to 191 and 224 to the end stay 0xFF.
  const Bytes page5 = ReadAll(temp_.path() / "out" / "page5.bin");
  ASSERT_EQ(page5.size(), kImagePageSize);
  const auto built = expected.SettingsBytes();
  EXPECT_EQ(Bytes(page5.begin(), page5.begin() + 128), Bytes(built.begin(), built.begin() + 128));
  EXPECT_EQ(Bytes(page5.begin() + 192, page5.begin() + 224), Bytes(built.begin() + 192, built.begin() + 224));
  EXPECT_EQ(Bytes(page5.begin() + 176, page5.begin() + 192), Bytes(16, 0xFF));  // kept bytes unknown
  EXPECT_EQ(Bytes(page5.begin() + 224, page5.end()), Bytes(32, 0xFF));
  // state.json must be byte-identical to StateJson of the state BuildImage returned.
  const Bytes json = ReadAll(temp_.path() / "out" / "state.json");
  EXPECT_EQ(std::string(json.begin(), json.end()), StateJson(state));
}

// The base holds 255 - i in each byte, truncated to 8 bits, so every byte shows its origin. Bytes
// 128 to 191 and 224 to the end must come from the base.
TEST_F(ImageCommands, BuildTakesKeptBytesAndLightTableFromABase) {
  Bytes base(kImagePageSize);
  for (std::size_t i = 0; i < base.size(); ++i) base[i] = static_cast<uint8_t>(255 - i);
  WriteRaw(temp_.path() / "base.bin", base);
  const ToolRun run = Tool("build --out out --base base.bin");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const Bytes page5 = ReadAll(temp_.path() / "out" / "page5.bin");
  ASSERT_EQ(page5.size(), kImagePageSize);
  EXPECT_EQ(Bytes(page5.begin() + 128, page5.begin() + 192), Bytes(base.begin() + 128, base.begin() + 192));
  EXPECT_EQ(Bytes(page5.begin() + 224, page5.end()), Bytes(base.begin() + 224, base.end()));

  // A 100-byte base is shorter than a page, so the build stops with code 11, names the file and
  // creates no output folder.
  WriteRaw(temp_.path() / "short.bin", Bytes(100, 0));
  const ToolRun bad = Tool("build --out out2 --base short.bin");
  EXPECT_EQ(bad.exitCode, 11);
  EXPECT_NE(bad.err.find("short.bin"), std::string::npos) << bad.err;
  EXPECT_FALSE(fs::exists(temp_.path() / "out2"));
}

// Two buttons each use a macro of 40 events, more than the profile's page holds. The build exits
// 7, its message names profile 4 (slot 3), and it writes nothing.
TEST_F(ImageCommands, BuildOfAProfileThatDoesNotFitNamesItAndWritesNothing) {
  auto store = test::EmptyStore();
  const uint8_t big = test::AddMacro(*store, std::vector<Ev>(40, Ev{0x41, false, 2500}));
  ProfileRecord profile = test::FactoryProfile(3);
  test::Assign(profile, 0, kMajorMacro, big);
  test::Assign(profile, 1, kMajorMacro, big);
  WriteSlot(3, profile);
  WriteMacros(*store);
  const ToolRun run = Tool("build --out out");
  EXPECT_EQ(run.exitCode, 7);
  EXPECT_NE(run.err.find(" 设置配置文件4 存储器空间不够!"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(temp_.path() / "out"));
}

// Extra words, profile numbers outside 1 to 4, a timeout that is not a number and an argument to
// restore-backup are all refused with 64.
TEST_F(ImageCommands, BadArgumentsAreUsageErrors) {
  for (const char* arguments :
       {"build extra", "apply --profile 5", "apply --profile 0", "read --timeout x", "restore-backup now"})
    EXPECT_EQ(Tool(arguments).exitCode, 64) << arguments;
}

// The same commands against a virtual mouse.
class ImageCommandsOnMouse : public ImageCommands {
 protected:
  // Seeds every image page of the virtual mouse with the pattern from Old and selects profile 1.
  // It then writes slot files that differ from the factory ones (a double click on profile 0, a
  // macro on profile 3), so apply has changes to program.
  ImageCommandsOnMouse() : devices_("QM27T_VIRTUAL_HID_DIR", (temp_.path() / "devices").c_str()) {
    fs::create_directories(temp_.path() / "devices");
    std::map<uint8_t, FlashPage> pages;
    for (uint8_t page : kImagePageNumbers) pages[page] = Old(page);
    mouse_ = test::StartMouse(temp_.path() / "devices", temp_.path() / "flash.bin", pages);
    EXPECT_TRUE(mouse_);
    mouse_->SelectProfile(1);
    profiles_ = test::FactoryProfiles();
    store_ = test::EmptyStore();
    test::Assign(profiles_[0], 2, kMajorLeftDoubleClick);
    test::Assign(profiles_[3], 1, kMajorMacro, test::AddMacro(*store_, {{0x41, false, 300}}, true, 3));
    for (int i = 0; i < kProfileCount; ++i) WriteSlot(i, profiles_[i]);
    WriteMacros(*store_);
  }

  // Byte i of page p is p*7+i truncated to 8 bits, so each page's old content is distinct and
  // predictable.
  static FlashPage Old(uint8_t page) {
    FlashPage bytes;
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(page * 7 + i);
    return bytes;
  }

  // shown is the active profile the build is given. The settings page is seeded from the mouse's
  // own page 5, so the bytes the build keeps come from flash; flash and state must then match the
  // build, and 128 to 191 and 224 to the end must still hold the old pattern.
  void ExpectMouseHolds(int shown) {
    DeviceImage expected;
    const FlashPage flash5 = test::FlashOf(*mouse_, 5);
    std::copy(flash5.begin(), flash5.end(), expected.SettingsBytes().begin());
    DeviceState state;
    ASSERT_TRUE(BuildImage(profiles_, *store_, shown, expected, state).ok);
    EXPECT_TRUE(test::FlashEquals(*mouse_, expected));
    EXPECT_EQ(test::StateOf(*mouse_), state);
    const FlashPage old5 = Old(5);
    EXPECT_TRUE(std::equal(old5.begin() + 128, old5.begin() + 192, flash5.begin() + 128));
    EXPECT_TRUE(std::equal(old5.begin() + 224, old5.end(), flash5.begin() + 224));
  }

  // The backup folder sits under the configuration folder and is keyed by the virtual mouse's
  // vendor and product ids.
  fs::path BackupOfMouse() const { return BackupFolder(Config(), vmouse::kVendorId, vmouse::kProductId); }

  // Modification times of the slot files, used to show that a command rewrote none of them.
  std::vector<fs::file_time_type> SlotTimes() const {
    std::vector<fs::file_time_type> times;
    for (int i = 0; i < kProfileCount; ++i) times.push_back(fs::last_write_time(SlotFilePath(Config(), i)));
    return times;
  }

  ScopedEnv devices_;
  std::unique_ptr<vmouse::VirtualMouse> mouse_;
  ProfileSet profiles_;
  std::unique_ptr<MacroStore> store_;
};

// The first apply finds all five pages changed, backs up the old pages and keeps profile 1 active.
// A second apply with --profile 4 erases and writes nothing, yet leaves profile 3 active.
// restore-backup then brings back the old pages.
TEST_F(ImageCommandsOnMouse, ApplyProgramsTheSlotFilesBacksUpTheMouseAndShowsProgress) {
  const ToolRun run = Tool("apply");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ExpectMouseHolds(1);  // the mouse's active profile stays
  EXPECT_NE(run.err.find("5 pages read, 5 erased, 5 written"), std::string::npos) << run.err;
  for (uint8_t page : kImagePageNumbers) {
    const FlashPage old = Old(page);
    EXPECT_EQ(ReadAll(BackupOfMouse() / ("page" + std::to_string(page) + ".bin")),
              Bytes(old.begin(), old.end()));
  }
  // No pending-settings file may remain in the backup folder after a finished apply.
  EXPECT_FALSE(fs::exists(PendingSettingsPath(BackupOfMouse())));

  const ToolRun again = Tool("apply --profile 4");
  ASSERT_EQ(again.exitCode, 0) << again.err;
  EXPECT_NE(again.err.find("5 pages read, 0 erased, 0 written"), std::string::npos) << again.err;
  ExpectMouseHolds(3);

  const ToolRun restore = Tool("restore-backup");
  ASSERT_EQ(restore.exitCode, 0) << restore.err;
  for (uint8_t page : kImagePageNumbers) EXPECT_EQ(test::FlashOf(*mouse_, page), Old(page)) << int(page);
}

TEST_F(ImageCommandsOnMouse, EachFailureHasItsMessageAndCodeAndSavesNothing) {
  struct Case {
    const char* what;
    uint64_t dropAt;  // command number of the lost reply, 1 = the first
    int exitCode;
    const char* message;
  };
  // 2 + 5 * 64 = 322 commands read the pages and 2 + 5 * 129 = 647 write them. So 322 + 647 + 2 =
  // 971 lands after the flash is written, 622 lands inside the write, and 5 lands inside the read.
  const uint64_t read = 2 + 5 * 64;
  const uint64_t writeImage = 2 + 5 * (2 * 64 + 1);
  // In this order: the first apply finds every page changed. The exit code
  // is the cause's (a lost reply), the message names the stage and the cause.
  const Case cases[] = {
      {"the state", read + writeImage + 2, 5, "保存配置数据失败！ (the mouse did not answer in time)"},
      {"programming", read + 300, 5, "保存至存储器数据失败！ (the mouse did not answer in time)"},
      {"reading", 5, 5, "reading the mouse's flash pages failed (the mouse did not answer in time)"},
  };
  // Taken once: no failing apply in the loop may touch the slot files.
  const auto times = SlotTimes();
  for (const Case& c : cases) {
    // dropAt is counted from the commands already received, so each case counts from the start of
    // its own run.
    mouse_->DropReplyAtCommand(mouse_->CommandsReceived() + c.dropAt);
    const ToolRun run = Tool("apply --profile 1");
    EXPECT_EQ(run.exitCode, c.exitCode) << c.what << run.err;
    EXPECT_EQ(run.err, std::string("qm27tctl: ") + c.message + "\n") << c.what;
    EXPECT_EQ(SlotTimes(), times) << c.what;
  }
  // A device path with no mouse and an unplugged mouse both end with code 2.
  EXPECT_EQ(Tool("apply --device " + (temp_.path() / "devices" / "none.vhid").string()).exitCode, 2);
  mouse_->Unplug();
  EXPECT_EQ(Tool("apply").exitCode, 2);
}

// Files the apply cannot write: nothing reaches the mouse when the
// configuration folder or the backup cannot be made.
TEST_F(ImageCommandsOnMouse, ApplyWithoutAConfigurationFolderOrBackupProgramsNothing) {
  struct Case {
    const char* what;
    std::function<void()> breakIt;
    int exitCode;
    const char* message;
  };
  // A plain file where a folder is needed makes creating a folder at or below it fail.
  const fs::path blocker = temp_.path() / "not-a-folder";
  const Case cases[] = {
      {"no configuration folder",
       [&] {
         WriteRaw(blocker, {1});
         ::setenv("QM27T_DATA_HOME", blocker.c_str(), 1);  // the fixture's ScopedEnv restores it
       },
       10, kConfigFolderFailedMessage},
      {"no backup folder", [&] { WriteRaw(Config() / "backup", {1}); }, 8,
       "cannot save the backup of the mouse's pages, nothing programmed: "},
  };
  const auto times = SlotTimes();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.breakIt();
    // Taken before the run to bound how many commands the failed apply sent.
    const uint64_t commands = mouse_->CommandsReceived();
    const ToolRun run = Tool("apply");
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    EXPECT_EQ(run.err.rfind(std::string("qm27tctl: ") + c.message, 0), 0u) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    // Flash still holds the old pattern and test mode is off, so nothing was programmed.
    for (uint8_t page : kImagePageNumbers) EXPECT_EQ(test::FlashOf(*mouse_, page), Old(page)) << int(page);
    EXPECT_FALSE(mouse_->State().testMode);
    // At most the page reads, 2 + 5 * 64, plus three more commands may arrive; any writing would
    // exceed this.
    EXPECT_LE(mouse_->CommandsReceived() - commands, 2 + 5 * 64 + 3u);  // reads at most
    ::setenv("QM27T_DATA_HOME", temp_.path().c_str(), 1);
    // Checked after the data home is set back, so SlotTimes finds the real slot files, which must
    // be unchanged.
    EXPECT_EQ(SlotTimes(), times);
  }
}

// The mouse is programmed but the slot files cannot be replaced (a folder the
// user may not write): the apply says so with the file-write code, and the
// mouse holds the new profiles.
TEST_F(ImageCommandsOnMouse, ApplyWhoseSlotFilesCannotBeSavedLeavesTheMouseProgrammed) {
  // A folder the user may not write only binds a process without the permission override, so the
  // test has to be able to drop it.
  ASSERT_TRUE(cli::test::CanDropPermissionOverride()) << "setpriv is needed to run without root's override";
  // This first apply takes the backup, so the second run can fail only at saving the slot files.
  ASSERT_EQ(Tool("apply --profile 1").exitCode, 0);  // the backup is taken
  const auto times = SlotTimes();
  // Read and execute only: files in the folder can be read but not replaced.
  fs::permissions(Config(), fs::perms::owner_read | fs::perms::owner_exec);
  const ToolRun run = Tool("apply --profile 4", cli::test::WithoutPermissionOverride());
  // Full rights come back right after the run, so later checks and cleanup are not blocked.
  fs::permissions(Config(), fs::perms::owner_all);
  EXPECT_EQ(run.exitCode, 8) << run.err;
  EXPECT_EQ(run.err.rfind("qm27tctl: saving the profiles failed: ", 0), 0u) << run.err;
  EXPECT_NE(run.err.find("default0"), std::string::npos) << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  // The mouse already holds the profile 4 build although saving failed.
  ExpectMouseHolds(3);
  EXPECT_EQ(SlotTimes(), times);
}

// The profile selected as 1 in the fixture is printed as "active profile: 2". read saves the five
// pages as the mouse holds them and its state as JSON, and leaves the slot files alone.
TEST_F(ImageCommandsOnMouse, ReadPrintsTheStateAndSavesThePages) {
  const ToolRun run = Tool("read --out out");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("active profile: 2"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("profile 1: DPI levels"), std::string::npos) << run.out;
  for (uint8_t page : kImagePageNumbers) {
    const FlashPage old = Old(page);
    EXPECT_EQ(ReadAll(temp_.path() / "out" / ("page" + std::to_string(page) + ".bin")),
              Bytes(old.begin(), old.end()));
  }
  const Bytes json = ReadAll(temp_.path() / "out" / "state.json");
  EXPECT_EQ(std::string(json.begin(), json.end()), StateJson(test::StateOf(*mouse_)));
  for (int i = 0; i < kProfileCount; ++i)  // read writes no slot file
    EXPECT_EQ(ReadAll(SlotFilePath(Config(), i)),
              Bytes(RecordBytes(profiles_[i]).begin(), RecordBytes(profiles_[i]).end()));
}

// A mouse that was never applied to has no backup, so restore-backup exits with 9.
TEST_F(ImageCommandsOnMouse, RestoreWithoutBackupFails) {
  const ToolRun run = Tool("restore-backup");
  EXPECT_EQ(run.exitCode, 9);
  EXPECT_NE(run.err.find("no backup"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace qm27
