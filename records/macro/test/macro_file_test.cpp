/*
 * Tests the macro file round trip in a temporary data home set through QM27T_DATA_HOME, under
 * which the configuration folder is expected. It covers files of every size, counts above 40, a
 * save into a missing folder, saves broken by injected write faults, and a data home that cannot
 * hold the folder. Messages passed to the callback are collected in messages_.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "qm27/fs/testsupport.h"
#include "qm27/macro/macro_store.h"

namespace qm27 {
namespace {
namespace fs = std::filesystem;
using testing::FolderEntries;
using testing::ReadAll;
using testing::ScopedEnv;
using testing::ScopedWriteFault;
using testing::TempFolder;
using testing::WriteRaw;

std::vector<uint8_t> BytesOf(const MacroStore& store) {
  auto bytes = RecordBytes(store);
  return {bytes.begin(), bytes.end()};
}

// Bytes that vary with the index, so a misplaced or dropped byte shows in a comparison.
std::vector<uint8_t> Pattern(size_t size) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(1 + i * 29);
  return bytes;
}

class MacroFile : public ::testing::Test {
 protected:
  TempFolder home_;
  ScopedEnv env_{"QM27T_DATA_HOME", home_.path().c_str()};
  fs::path config_ = home_.path() / "Vavivi rozer" / "Config";
  fs::path file_ = config_ / "sequence.dat";
  // Held on the heap because the store is 34244 bytes.
  std::unique_ptr<MacroStore> store_ = std::make_unique<MacroStore>();
  std::vector<std::string> messages_;
  MessageCallback onMessage_ = [this](const std::string& m) { messages_.push_back(m); };
};

TEST_F(MacroFile, FilesOfEverySize) {
  struct Case {
    const char* what;
    size_t size;  // SIZE_MAX: no file
    ReadStatus status;
    size_t bytesRead;
  };
  const Case cases[] = {
      {"missing", SIZE_MAX, ReadStatus::kMissing, 0},
      {"short", 100, ReadStatus::kOk, 100},
      {"exact", 34244, ReadStatus::kOk, 34244},
      {"longer", 40000, ReadStatus::kOk, 34244},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(config_);
    fs::create_directories(config_);
    // A file shorter than the store fills only its own length: a 100-byte file sets bytes 0-99 and
    // the rest stays zero.
    std::vector<uint8_t> content = Pattern(c.size == SIZE_MAX ? 0 : c.size);
    // A count the store can hold, so that the bytes come through unchanged.
    if (content.size() >= 34244) {
      content[34240] = 5;
      content[34241] = content[34242] = content[34243] = 0;
    }
    if (c.size != SIZE_MAX) WriteRaw(file_, content);
    auto store = std::make_unique<MacroStore>();
    ReadResult result = LoadMacroStore(*store, onMessage_);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.bytesRead, c.bytesRead);
    // Expected store: the first bytesRead bytes of the file and zeros after them, so the
    // 40000-byte case keeps only its first 34244 bytes.
    std::vector<uint8_t> expected(34244, 0);
    std::copy(content.begin(), content.begin() + static_cast<std::ptrdiff_t>(c.bytesRead), expected.begin());
    EXPECT_EQ(BytesOf(*store), expected);
    if (c.size == 100) {
      // A 100-byte file never reaches macroCount at byte 34240, so the count stays 0.
      EXPECT_EQ(MacroCount(*store), 0u);
    }
  }
  EXPECT_TRUE(messages_.empty());
}

TEST_F(MacroFile, CountsAboveFortyAreTakenAsForty) {
  struct Case {
    uint32_t stored;
    uint32_t loaded;
  };
  // 0xFFFFFFFF checks the cap at the largest value; 7 shows that a count within range passes
  // unchanged.
  for (Case c : {Case{40, 40}, Case{41, 40}, Case{0xFFFFFFFF, 40}, Case{7, 7}}) {
    auto store = std::make_unique<MacroStore>();
    store->macroCount.set(c.stored);
    fs::create_directories(config_);
    WriteRaw(file_, BytesOf(*store));
    auto loaded = std::make_unique<MacroStore>();
    ASSERT_TRUE(LoadMacroStore(*loaded).ok());
    EXPECT_EQ(loaded->macroCount.get(), c.loaded) << c.stored;
  }
}

TEST_F(MacroFile, SaveMakesTheFolderAndAnExactFile) {
  std::vector<tagMACROINFO> list{NewMacro(u"one"), NewMacro(u"two")};
  list[1].eventCount.set(1);
  list[1].events[0].keyCode = 0x41;
  list[1].events[0].delayMs.set(250);
  BuildMacroStore(*store_, list);
  // The folder does not exist yet, so the save has to create it.
  ASSERT_FALSE(fs::exists(config_));
  ASSERT_TRUE(SaveMacroStore(*store_, onMessage_).ok);
  EXPECT_EQ(ReadAll(file_), BytesOf(*store_));
  EXPECT_EQ(fs::file_size(file_), 34244u);

  auto loaded = std::make_unique<MacroStore>();
  ASSERT_TRUE(LoadMacroStore(*loaded).ok());
  EXPECT_EQ(BytesOf(*loaded), BytesOf(*store_));
  tagMACROINFO macro{};
  ASSERT_TRUE(GetMacro(*loaded, 1, macro));
  EXPECT_EQ(macro.name.get(), u"two");
  EXPECT_EQ(macro.events[0].delayMs.get(), 250);
}

TEST_F(MacroFile, InterruptedSaveKeepsTheOldFile) {
  fs::create_directories(config_);
  WriteRaw(file_, Pattern(34244));
  BuildMacroStore(*store_, std::vector<tagMACROINFO>{NewMacro(u"new")});
  for (WriteStep step : {WriteStep::kWriteTemp, WriteStep::kReplace}) {
    // The fault makes the temporary write or the final replace fail with ENOSPC. In both cases the
    // old file keeps its bytes and no temporary file is left beside it.
    ScopedWriteFault fault([step](WriteStep at, const fs::path&) { return at == step ? ENOSPC : 0; });
    EXPECT_FALSE(SaveMacroStore(*store_).ok);
    EXPECT_EQ(ReadAll(file_), Pattern(34244));
    EXPECT_EQ(FolderEntries(config_), std::vector<fs::path>{"sequence.dat"});
  }
}

TEST_F(MacroFile, NoConfigFolderReadsAndWritesNothing) {
  // A plain file used as the data home means the folder cannot be created under it.
  WriteRaw(home_.path() / "blocked", {1});
  ScopedEnv blocked("QM27T_DATA_HOME", (home_.path() / "blocked").c_str());
  store_->macroCount.set(3);
  EXPECT_EQ(LoadMacroStore(*store_, onMessage_).status, ReadStatus::kNoConfigFolder);
  // The load fails before reading, so the count set beforehand survives.
  EXPECT_EQ(store_->macroCount.get(), 3u);
  EXPECT_FALSE(SaveMacroStore(*store_, onMessage_).ok);
  // One message comes from the load and one from the save.
  EXPECT_EQ(messages_, (std::vector<std::string>{"创建Config数据文件失败！", "创建Config数据文件失败！"}));
}

}  // namespace
}  // namespace qm27
