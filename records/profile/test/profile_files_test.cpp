/*
 * Tests the profile files on disk: slot files, the user default file and exported .gmp files. A
 * fixture gives each test its own data home through QM27T_DATA_HOME, expects the configuration
 * folder at "Vavivi rozer/Config" below it, and collects reported messages. Reads are checked byte
 * for byte against default records overlaid with the file's prefix, and writes against the exact
 * 5884-byte image. Injected write faults show that a failed replace keeps the old file.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "qm27/fs/testsupport.h"
#include "qm27/profile/profile.h"

namespace qm27 {
namespace {
namespace fs = std::filesystem;
using testing::FolderEntries;
using testing::ReadAll;
using testing::ScopedEnv;
using testing::ScopedWriteFault;
using testing::TempFolder;
using testing::WriteRaw;

// Copies the record's raw byte image, so records compare as plain bytes.
std::vector<uint8_t> BytesOf(const ProfileRecord& record) {
  auto bytes = RecordBytes(record);
  return {bytes.begin(), bytes.end()};
}

// A byte pattern that wraps modulo 256; seed 2 gives 2, 15, 28, 41.
std::vector<uint8_t> Pattern(size_t size, uint8_t seed) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 13);
  return bytes;
}

// Every test gets its own data home; the configuration folder lies below it.
class ProfileFiles : public ::testing::Test {
 protected:
  TempFolder home_;
  // Declared after home_ because members initialize in declaration order, so home_ exists before
  // its path is read here.
  ScopedEnv env_{"QM27T_DATA_HOME", home_.path().c_str()};
  // Where the code under test places the configuration folder below the data home.
  fs::path config_ = home_.path() / "Vavivi rozer" / "Config";
  std::vector<std::string> messages_;
  // Captures this, so the callback is valid only while the fixture lives.
  MessageCallback onMessage_ = [this](const std::string& m) { messages_.push_back(m); };

  static ProfileSet Defaults() {
    ProfileSet set;
    for (int slot = 0; slot < kProfileCount; ++slot) ResetProfile(set, slot);
    return set;
  }
};

TEST_F(ProfileFiles, SlotFilesOfEverySize) {
  struct Case {
    const char* what;
    size_t size;  // SIZE_MAX: no file
    ReadStatus status;
    size_t changed;  // bytes taken from the file
  };
  // One case per slot: the file prefix, capped at 5884 bytes, replaces the defaults and the rest
  // stays.
  const Case cases[kProfileCount] = {
      {"missing", SIZE_MAX, ReadStatus::kMissing, 0},
      {"short", 100, ReadStatus::kOk, 100},
      {"exact", 5884, ReadStatus::kOk, 5884},
      {"longer", 7000, ReadStatus::kOk, 5884},
  };
  fs::create_directories(config_);
  for (int slot = 0; slot < kProfileCount; ++slot)
    if (cases[slot].size != SIZE_MAX)
      WriteRaw(config_ / ("default" + std::to_string(slot)), Pattern(cases[slot].size, uint8_t(slot)));

  ProfileSet set = Defaults();
  SlotFilesResult result = LoadSlotFiles(set, onMessage_);
  EXPECT_TRUE(result.folderOk);
  // The folder can be made, so no message is reported.
  EXPECT_TRUE(messages_.empty());
  for (int slot = 0; slot < kProfileCount; ++slot) {
    const Case& c = cases[slot];
    SCOPED_TRACE(c.what);
    EXPECT_EQ(result.reads[slot].status, c.status);
    EXPECT_EQ(result.reads[slot].bytesRead, c.changed);
    auto expected = BytesOf(DefaultProfile(slot));
    auto file = Pattern(c.changed, uint8_t(slot));
    // The expected bytes are the defaults with the first `changed` bytes of the pattern; the
    // 7000-byte file gives only 5884.
    std::copy(file.begin(), file.end(), expected.begin());
    EXPECT_EQ(BytesOf(set[slot]), expected);
  }
}

TEST_F(ProfileFiles, NoFilesLeaveTheDefaults) {
  ProfileSet set = Defaults();
  LightTable lights{};
  TempFolder program;
  // With no mydefault.cfg the reset gives plain defaults, and the load then finds no slot files.
  ResetAllProfiles(set, lights, program.path());
  LoadSlotFiles(set, onMessage_);
  for (int slot = 0; slot < kProfileCount; ++slot)
    EXPECT_EQ(BytesOf(set[slot]), BytesOf(DefaultProfile(slot)));
  EXPECT_TRUE(fs::is_directory(config_));  // made on the way
  // ResetAllProfiles makes Config below the program folder even when no user default file exists.
  EXPECT_TRUE(fs::is_directory(program.path() / "Config"));
  // Neither call writes a slot file.
  EXPECT_TRUE(FolderEntries(config_).empty());
}

TEST_F(ProfileFiles, UserDefaultFileFillsAllFourSlots) {
  TempFolder program;
  fs::create_directories(program.path() / "Config");
  ProfileRecord mine = DefaultProfile(1);
  mine.profileName.set(u"mine");
  mine.buttons[0].major = kMajorShortcut;
  mine.fireSpeed = 190;
  WriteRaw(program.path() / "Config" / "mydefault.cfg", BytesOf(mine));

  ProfileSet set;
  // Junk in each record and a non-default light table show that the reset overwrites everything
  // before the user default file is read.
  for (auto& record : set) RecordBytes(record)[5000] = 0x77;
  LightTable lights;
  for (auto& entry : lights.entries) entry = LightEntry{0xFF, 1, 2, 3, 8, 0x22, 8, 9};
  ResetAllProfiles(set, lights, program.path());
  for (int slot = 0; slot < kProfileCount; ++slot) EXPECT_EQ(BytesOf(set[slot]), BytesOf(mine)) << slot;
  // The light table is back at its reset values.
  EXPECT_EQ(LightColour(lights.entries[0]), DefaultTableColour(0));
  EXPECT_EQ(lights.entries[0].control, 0x87);
  EXPECT_EQ(lights.entries[5].startTime, 8);

  // The slot files are read over it afterwards, as at start-up.
  fs::create_directories(config_);
  // A 10-byte slot file zeroes only the first 10 bytes of slot 2; slot 3 has no file and keeps the
  // user default.
  WriteRaw(config_ / "default2", std::vector<uint8_t>(10, 0));
  LoadSlotFiles(set);
  auto expected = BytesOf(mine);
  std::fill(expected.begin(), expected.begin() + 10, 0);
  EXPECT_EQ(BytesOf(set[2]), expected);
  EXPECT_EQ(BytesOf(set[3]), BytesOf(mine));
}

TEST_F(ProfileFiles, ShortUserDefaultFileChangesOnlyItsLength) {
  TempFolder program;
  fs::create_directories(program.path() / "Config");
  // A 100-byte user default file overlays the first 100 bytes of each slot's own defaults.
  WriteRaw(program.path() / "Config" / "mydefault.cfg", Pattern(100, 3));
  ProfileSet set;
  LightTable lights{};
  ResetAllProfiles(set, lights, program.path());
  for (int slot = 0; slot < kProfileCount; ++slot) {
    auto expected = BytesOf(DefaultProfile(slot));
    auto head = Pattern(100, 3);
    std::copy(head.begin(), head.end(), expected.begin());
    EXPECT_EQ(BytesOf(set[slot]), expected) << slot;
  }
}

TEST_F(ProfileFiles, SaveWritesFourExactFilesThatLoadBack) {
  ProfileSet set = Defaults();
  set[0].profileName.set(u"Game");
  set[3].executionPath.set(u"/opt/game/run");
  set[2].xySync = 1;
  SlotFilesResult saved = SaveSlotFiles(set, onMessage_);
  EXPECT_TRUE(saved.ok());
  // Each file must equal the record image exactly, and reading the files into a zeroed set must
  // give the same records back.
  for (int slot = 0; slot < kProfileCount; ++slot) {
    fs::path file = config_ / ("default" + std::to_string(slot));
    EXPECT_EQ(ReadAll(file), BytesOf(set[slot])) << slot;
  }
  ProfileSet loaded{};
  EXPECT_TRUE(LoadSlotFiles(loaded).ok());
  for (int slot = 0; slot < kProfileCount; ++slot) EXPECT_EQ(BytesOf(loaded[slot]), BytesOf(set[slot]));
}

TEST_F(ProfileFiles, InterruptedSaveKeepsTheOldSlotFile) {
  ProfileSet old = Defaults();
  ASSERT_TRUE(SaveSlotFiles(old).ok());
  ProfileSet changed = old;
  for (auto& record : changed) record.fireSpeed = 255;
  {
    // Fails once the temporary file of slot 2 is written and flushed.
    ScopedWriteFault fault([](WriteStep step, const fs::path& temp) {
      // The hook fails only the replace step of slot 2's temporary file, whose name starts with
      // ".default2."; every other step and slot proceeds.
      return step == WriteStep::kReplace && temp.filename().string().starts_with(".default2.") ? EIO : 0;
    });
    SlotFilesResult result = SaveSlotFiles(changed);
    EXPECT_FALSE(result.ok());
    // Slot 1 was written before the failure, and default3 below was written after it, so the loop
    // kept going.
    EXPECT_FALSE(result.writes[2].ok);
    EXPECT_TRUE(result.writes[1].ok);
  }
  // Slot 2 still holds the old bytes and slot 3 the new ones.
  EXPECT_EQ(ReadAll(config_ / "default2"), BytesOf(old[2]));
  EXPECT_EQ(ReadAll(config_ / "default3"), BytesOf(changed[3]));
  EXPECT_EQ(FolderEntries(config_).size(), 4u);  // no temporary file left
}

TEST_F(ProfileFiles, ExportThenImportGivesTheSameBytes) {
  ProfileRecord record = DefaultProfile(3);
  record.profileName.set(u"配置 3");
  record.buttons[4] = FactoryAssignment(0);
  record.buttons[4].programPath.set(u"/usr/bin/firefox");
  record.wheelScrollLines.set(11);
  fs::path file = home_.path() / "exported.gmp";
  ASSERT_TRUE(ExportProfile(file, record).ok);
  // The export is exactly one record image of 5884 bytes.
  EXPECT_EQ(fs::file_size(file), 5884u);
  EXPECT_EQ(ReadAll(file), BytesOf(record));

  // Importing over a different default record must give back the exported bytes.
  ProfileRecord imported = DefaultProfile(0);
  ReadResult read = ImportProfile(file, imported);
  EXPECT_TRUE(read.ok());
  EXPECT_EQ(BytesOf(imported), BytesOf(record));
}

TEST_F(ProfileFiles, ImportingAShortFileChangesOnlyItsLength) {
  fs::path file = home_.path() / "short.gmp";
  WriteRaw(file, Pattern(100, 9));
  ProfileRecord record = DefaultProfile(1);
  auto expected = BytesOf(record);
  auto head = Pattern(100, 9);
  std::copy(head.begin(), head.end(), expected.begin());
  ReadResult read = ImportProfile(file, record);
  EXPECT_EQ(read.bytesRead, 100u);
  EXPECT_EQ(BytesOf(record), expected);
  // A missing file reports kMissing and leaves the record as it was.
  EXPECT_EQ(ImportProfile(home_.path() / "none.gmp", record).status, ReadStatus::kMissing);
  EXPECT_EQ(BytesOf(record), expected);
}

TEST_F(ProfileFiles, InterruptedExportKeepsTheOldFile) {
  fs::path file = home_.path() / "mine.gmp";
  WriteRaw(file, Pattern(5884, 1));
  ScopedWriteFault fault(
      [](WriteStep step, const fs::path&) { return step == WriteStep::kReplace ? ENOSPC : 0; });
  // Every replace fails with ENOSPC, so the export fails and the old file content survives.
  EXPECT_FALSE(ExportProfile(file, DefaultProfile(0)).ok);
  EXPECT_EQ(ReadAll(file), Pattern(5884, 1));
}

TEST_F(ProfileFiles, NoConfigFolderReadsAndWritesNothing) {
  // A plain file where the data home should be makes the configuration folder impossible to
  // create.
  WriteRaw(home_.path() / "blocked", {1});
  ScopedEnv blocked("QM27T_DATA_HOME", (home_.path() / "blocked").c_str());
  ProfileSet set = Defaults();
  SlotFilesResult load = LoadSlotFiles(set, onMessage_);
  SlotFilesResult save = SaveSlotFiles(set, onMessage_);
  EXPECT_FALSE(load.folderOk);
  EXPECT_FALSE(save.folderOk);
  // Each of the two calls reports the folder failure once through the callback.
  EXPECT_EQ(messages_, (std::vector<std::string>{"创建Config数据文件失败！", "创建Config数据文件失败！"}));
  // The failed load leaves every record at its defaults.
  for (int slot = 0; slot < kProfileCount; ++slot)
    EXPECT_EQ(BytesOf(set[slot]), BytesOf(DefaultProfile(slot)));
}

// Slot files sit directly in the given folder as default0 to default3; the user default file lies
// in Config below the program folder.
TEST(ProfilePaths, SlotAndUserDefaultFiles) {
  EXPECT_EQ(SlotFilePath("/c", 0).string(), "/c/default0");
  EXPECT_EQ(SlotFilePath("/c", 3).string(), "/c/default3");
  EXPECT_EQ(UserDefaultFilePath("/p").string(), "/p/Config/mydefault.cfg");
}

}  // namespace
}  // namespace qm27
