// Runs qm27tctl's offline record commands as a user would.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "qm27/fs/testsupport.h"
#include "qm27/macro/macro_store.h"
#include "qm27/profile/profile.h"
#include "tool_run.h"

namespace qm27 {
namespace {
namespace fs = std::filesystem;
using testing::ReadAll;
using testing::TempFolder;
using testing::WriteRaw;

using cli::test::ToolRun;

// Each test gets its own TempFolder, so the files it writes and the tool's working folder start
// empty.
class RecordCommands : public ::testing::Test {
 protected:
  TempFolder temp_;

  // Relative names in arguments resolve inside temp_, because RunTool changes into it before
  // starting the program.
  ToolRun Tool(const std::string& arguments) { return cli::test::RunTool(temp_.path(), arguments); }
};

TEST_F(RecordCommands, NewWritesTheDefaultRecordOfEachSlot) {
  // Covers every slot and expects the written file to equal RecordBytes of that slot's default,
  // byte for byte.
  for (int slot = 0; slot < kProfileCount; ++slot) {
    std::string name = "p" + std::to_string(slot) + ".gmp";
    ToolRun run = Tool("profile new --slot " + std::to_string(slot) + " --out " + name);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    ProfileRecord expected = DefaultProfile(slot);
    auto bytes = RecordBytes(expected);
    EXPECT_EQ(ReadAll(temp_.path() / name), std::vector<uint8_t>(bytes.begin(), bytes.end())) << slot;
  }
}

TEST_F(RecordCommands, ShowPrintsEveryField) {
  ProfileRecord record = DefaultProfile(0);
  record.profileName.set(u"Game \"A\"");
  // The expectations pin how the tool prints this button: major 10 with the name
  // MAJOR_FUN_ASSIGN_SHORTCUT and the code bytes 04 03.
  record.buttons[3].major = kMajorShortcut;
  record.buttons[3].shortcutModifiers = 0x03;
  record.buttons[3].shortcutKey = 0x41;
  record.xySync = 1;
  auto bytes = RecordBytes(record);
  WriteRaw(temp_.path() / "a.gmp", {bytes.begin(), bytes.end()});

  ToolRun text = Tool("profile show a.gmp");
  EXPECT_EQ(text.exitCode, 0);
  EXPECT_TRUE(text.err.empty()) << text.err;
  // In text form the inner quotes of the name are printed as they are; the fields not set here
  // show slot 0's defaults.
  for (const char* expected :
       {"profileName: \"Game \"A\"\"", "3: major 10 minor 0 MAJOR_FUN_ASSIGN_SHORTCUT code 04 03",
        "profileLight: F0 FF 00 00 14 11 04 00", "sensor block: 10 32 54 FF 11 11 0F 02", "pointerSpeed: 4",
        "doubleClickSpeed: 4", "currentDpiLevel: 5", "reportRate: 2", "xySync: 1"})
    EXPECT_NE(text.out.find(expected), std::string::npos) << expected << "\n" << text.out;

  ToolRun json = Tool("profile show a.gmp --json");
  EXPECT_EQ(json.exitCode, 0);
  // In JSON the inner quotes must be escaped with backslashes, and the code bytes become the list
  // [4, 3].
  for (const char* expected :
       {"\"profileName\": \"Game \\\"A\\\"\"", "\"keyName\": \"MAJOR_FUN_ASSIGN_SHORTCUT\", \"code\": [4, 3]",
        "\"dpiLevels\": [0, 1, 2, 3, 4, 5]", "\"fireSpeed\": 2", "\"xySync\": 1", "\"wheelScrollLines\": 3"})
    EXPECT_NE(json.out.find(expected), std::string::npos) << expected << "\n" << json.out;
}

TEST_F(RecordCommands, FilesOfTheWrongSize) {
  struct Case {
    const char* what;
    size_t size;  // SIZE_MAX: no file; 0: a folder
    int exitCode;
    const char* err;
  };
  // A missing file or a folder fails with exit code 11. A short or a long file still exits 0 but
  // warns on stderr, and only the exact size leaves stderr empty.
  const Case cases[] = {
      {"missing", SIZE_MAX, 11, "cannot open"},
      {"folder", 0, 11, "Is a directory"},
      {"short", 100, 0, "holds 100 bytes, less than the 5884 of a record"},
      {"exact", 5884, 0, ""},
      {"longer", 6000, 0, "only the first 5884 are read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::path file = temp_.path() / c.what;
    // A size of 0 creates a folder under the name, and SIZE_MAX creates nothing.
    if (c.size == 0)
      fs::create_directory(file);
    else if (c.size != SIZE_MAX)
      WriteRaw(file, std::vector<uint8_t>(c.size, 0));
    ToolRun run = Tool(std::string("profile show ") + c.what);
    EXPECT_EQ(run.exitCode, c.exitCode);
    // An empty expected message means stderr must be empty.
    if (*c.err) {
      EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    } else {
      EXPECT_TRUE(run.err.empty()) << run.err;
    }
  }
  // The short file shows its 100 bytes and the defaults after them.
  ToolRun run = Tool("profile show short --slot 3");
  // Button 0 lies inside the 100 zero bytes, while button 1 and profileLight show values from slot
  // 3's defaults.
  EXPECT_NE(run.out.find("0: major 0 minor 0 - code 00 00"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("1: major 7 minor 0"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("profileLight: F0 00 00 FF"), std::string::npos) << run.out;
}

TEST_F(RecordCommands, BadCommandLines) {
  // Each of these is a usage error with exit code 64: a missing subcommand or file, an extra
  // argument, slot 4, or a missing --slot or --out.
  for (const char* arguments : {"profile", "profile show", "profile show a b", "profile new --slot 4 --out x",
                                "profile new --out x", "profile new --slot 1", "macro", "macro show"})
    EXPECT_EQ(Tool(arguments).exitCode, 64) << arguments;
  // No rejected command line may have written its output file.
  EXPECT_FALSE(fs::exists(temp_.path() / "x"));
  ToolRun run = Tool("profile new --slot 1 --out nowhere/x.gmp");
  // Writing into a folder that does not exist fails with exit code 8 and names the path.
  EXPECT_EQ(run.exitCode, 8);
  EXPECT_NE(run.err.find("nowhere/x.gmp"), std::string::npos) << run.err;
}

TEST_F(RecordCommands, MacroShow) {
  auto store = std::make_unique<MacroStore>();
  std::vector<tagMACROINFO> list{NewMacro(u"copy"), NewMacro(u"宏2")};
  list[0].eventCount.set(2);
  list[0].events[0].keyCode = 0xA2;
  list[0].events[1].keyCode = 0x43;
  list[0].events[1].isKeyUp = 1;
  list[0].events[1].delayMs.set(120);
  list[1].loopEnabled.set(1);
  list[1].loopCount.set(9);
  BuildMacroStore(*store, list);
  auto bytes = RecordBytes(*store);
  WriteRaw(temp_.path() / "sequence.dat", {bytes.begin(), bytes.end()});

  ToolRun text = Tool("macro show sequence.dat");
  EXPECT_EQ(text.exitCode, 0);
  for (const char* expected : {"macroCount: 2", "macro 0: \"copy\"", " 1: key 0x43 up   delay 120 ms",
                               "macro 1: \"宏2\"", "loopEnabled 1 loopCount 9 eventCount 0"})
    EXPECT_NE(text.out.find(expected), std::string::npos) << expected << "\n" << text.out;
  ToolRun json = Tool("macro show sequence.dat --json");
  // The event's key 0x43 is printed in decimal in JSON, as 67.
  EXPECT_NE(json.out.find("{\"keyCode\": 67, \"isKeyUp\": 1, \"delayMs\": 120}"), std::string::npos)
      << json.out;

  // many.dat is expected to be read as giving 50 macros. The tool warns on stderr, shows only 40
  // and still exits 0.
  store->macroCount.set(50);
  WriteRaw(temp_.path() / "many.dat", {bytes.begin(), bytes.end()});
  ToolRun many = Tool("macro show many.dat");
  EXPECT_EQ(many.exitCode, 0);
  EXPECT_NE(many.err.find("gives 50 macros"), std::string::npos) << many.err;
  EXPECT_NE(many.out.find("macroCount: 40"), std::string::npos);

  WriteRaw(temp_.path() / "short.dat", std::vector<uint8_t>(100, 0));
  ToolRun shortRun = Tool("macro show short.dat");
  EXPECT_EQ(shortRun.exitCode, 0);
  EXPECT_NE(shortRun.err.find("holds 100 bytes"), std::string::npos);
  // A missing macro file fails with exit code 11, as a missing profile does.
  EXPECT_EQ(Tool("macro show none.dat").exitCode, 11);
}

}  // namespace
}  // namespace qm27
