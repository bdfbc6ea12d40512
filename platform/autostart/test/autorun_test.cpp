/*
 * Tests the autostart entry in a temporary folder: the folder choice from the environment, the
 * quoting of the command, the text WriteAutorun produces, how IsAutorunOn reads hand-written
 * entries, and CAutorun's remembered state across toggles, a failed write, a folder that cannot be
 * made and an empty entry path. ScopedEnv and ScopedWriteFault are placed inside braces so each
 * setting applies to one block only.
 */
#include "qm27/autostart/autorun.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <string>

#include "qm27/fs/testsupport.h"

namespace qm27::autostart {
namespace {

namespace fs = std::filesystem;
using qm27::testing::ReadAll;
using qm27::testing::ScopedEnv;
using qm27::testing::ScopedWriteFault;
using qm27::testing::TempFolder;

// Reads the raw bytes so that line ends and backslashes are compared exactly as they were written.
std::string Text(const fs::path& path) {
  const auto bytes = ReadAll(path);
  return {bytes.begin(), bytes.end()};
}

// Overwrites the entry on each call; the empty case leaves an empty file, which reads as off.
void Write(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

TEST(AutostartFolder, FollowsXdgConfigHomeElseHome) {
  ScopedEnv home("HOME", "/home/someone");
  {
    ScopedEnv config("XDG_CONFIG_HOME", "/elsewhere/config");
    EXPECT_EQ(AutostartFolder(), fs::path("/elsewhere/config/autostart"));
  }
  {
    ScopedEnv config("XDG_CONFIG_HOME", nullptr);
    EXPECT_EQ(AutostartFolder(), fs::path("/home/someone/.config/autostart"));
  }
  {
    ScopedEnv config("XDG_CONFIG_HOME", "relative/config");  // not absolute: ignored
    EXPECT_EQ(AutostartFolder(), fs::path("/home/someone/.config/autostart"));
  }
  // EntryPath only appends the fixed file name to whatever folder it is given.
  EXPECT_EQ(EntryPath("/x"), fs::path("/x/QM27T-UserTools.desktop"));
}

TEST(AutorunCommand, IsThePathAndTheHiddenWordQuotedWhereNeeded) {
  const struct {
    const char* path;
    const char* command;
  } cases[] = {
      {"/usr/bin/qm27t-usertools", "/usr/bin/qm27t-usertools /s"},
      {"/opt/QM27T Tools/qm27t-usertools", "\"/opt/QM27T Tools/qm27t-usertools\" /s"},
      {"/opt/a$b/x", "\"/opt/a\\$b/x\" /s"},
      {"/opt/a\"b/x", "\"/opt/a\\\"b/x\" /s"},
      {"/opt/100%/x", "/opt/100%%/x /s"},
  };
  // Each case shows one rule: a path with no reserved character stays bare, a space forces quotes,
  // $ and " are escaped inside the quotes, and % is doubled without quoting.
  for (const auto& c : cases) EXPECT_EQ(AutorunCommand(c.path), c.command) << c.path;
}

class Autorun : public ::testing::Test {
 protected:
  TempFolder temp;
  fs::path folder = temp.path() / "config" / "autostart";
  fs::path entry = EntryPath(folder);
  fs::path executable = "/opt/qm27t/qm27t-usertools";
};

TEST_F(Autorun, OnWritesAnEntryWhoseCommandStartsHidden) {
  ASSERT_TRUE(WriteAutorun(entry, true, executable));
  EXPECT_TRUE(IsAutorunOn(entry));
  const std::string text = Text(entry);
  // rfind at position 0 checks that the text starts with the group header.
  EXPECT_EQ(text.rfind("[Desktop Entry]\n", 0), 0u) << text;
  EXPECT_NE(text.find("\nType=Application\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nExec=/opt/qm27t/qm27t-usertools /s\n"), std::string::npos) << text;
  // An on entry never names Hidden at all, not even as Hidden=false.
  EXPECT_EQ(text.find("Hidden"), std::string::npos) << text;
}

TEST_F(Autorun, AQuotedPathWithABackslashIsEscapedTwice) {
  ASSERT_TRUE(WriteAutorun(entry, true, "/opt/a b\\c/x"));
  // The space forces quotes; AutorunCommand doubles the backslash and EscapeValue doubles both
  // again, giving four in the file, which is eight in this literal.
  EXPECT_NE(Text(entry).find("\nExec=\"/opt/a b\\\\\\\\c/x\" /s\n"), std::string::npos) << Text(entry);
}

TEST_F(Autorun, SwitchingOnAndOffTwiceLeavesAHiddenEntryWithoutCommand) {
  CAutorun autorun(entry, executable);
  // A missing file counts as off, so the first toggle in each round switches on.
  EXPECT_FALSE(autorun.IsAutorunOn()) << "no entry yet";
  for (int round = 0; round < 2; ++round) {
    autorun.ToggleAutorun();
    EXPECT_TRUE(autorun.Remembered());
    EXPECT_TRUE(autorun.IsAutorunOn()) << round;
    autorun.ToggleAutorun();
    EXPECT_FALSE(autorun.Remembered());
    EXPECT_FALSE(autorun.IsAutorunOn()) << round;
  }
  // After an even number of toggles the file remains as the off entry rather than being removed.
  ASSERT_TRUE(fs::exists(entry));
  const std::string text = Text(entry);
  EXPECT_NE(text.find("\nHidden=true\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("Exec"), std::string::npos) << text;
  // The atomic write must leave only the entry itself in the folder.
  EXPECT_EQ(qm27::testing::FolderEntries(folder).size(), 1u) << "no temporary file left";
}

TEST_F(Autorun, TheStateComesFromTheEntryAsFound) {
  fs::create_directories(folder);
  const struct {
    const char* text;
    bool on;
  } cases[] = {
      {"[Desktop Entry]\nExec=/x /s\n", true},
      {"[Desktop Entry]\nExec = /x /s \nHidden=false\n", true},
      {"[Desktop Entry]\nExec=/x /s\nHidden=true\n", false},
      {"[Desktop Entry]\nExec=\n", false},
      {"[Desktop Entry]\nName=x\n", false},
      {"[Desktop Entry]\nName=x\n[Desktop Action run]\nExec=/x /s\n", false},
      {"# comment\n\n[Desktop Entry]\r\nExec=/x /s\r\n", true},
      {"", false},
  };
  // Spaces around keys and values, CRLF line ends and comments before the group still read on; an
  // empty Exec, Hidden=true, or an Exec found only in a later group read off.
  for (const auto& c : cases) {
    Write(entry, c.text);
    EXPECT_EQ(IsAutorunOn(entry), c.on) << c.text;
    // A fresh CAutorun learns its state only through IsAutorunOn, which also sets Remembered.
    CAutorun autorun(entry, executable);
    EXPECT_EQ(autorun.IsAutorunOn(), c.on) << c.text;
    EXPECT_EQ(autorun.Remembered(), c.on) << c.text;
  }
  fs::remove(entry);
  EXPECT_FALSE(IsAutorunOn(entry)) << "missing entry";
}

TEST_F(Autorun, AFailedWriteLeavesTheEntryAsItWasSilently) {
  ASSERT_TRUE(WriteAutorun(entry, true, executable));
  const std::string before = Text(entry);
  CAutorun autorun(entry, executable);
  ASSERT_TRUE(autorun.IsAutorunOn());
  {
    ScopedWriteFault fault(
        [](WriteStep step, const fs::path&) { return step == WriteStep::kReplace ? EIO : 0; });
    autorun.ToggleAutorun();
  }
  // The toggle flips the remembered state to off even though the file kept its on entry.
  EXPECT_FALSE(autorun.Remembered());
  EXPECT_EQ(Text(entry), before);
  EXPECT_TRUE(autorun.IsAutorunOn()) << "the next menu shows the state as it is";
  EXPECT_EQ(qm27::testing::FolderEntries(folder).size(), 1u);
}

TEST_F(Autorun, AFolderThatCannotBeMadeWritesNothing) {
  fs::create_directories(temp.path() / "config");
  // A regular file where the folder belongs makes create_directories fail, so WriteAutorun returns
  // false before writing anything.
  Write(temp.path() / "config" / "autostart", "a file where the folder should be");
  EXPECT_FALSE(WriteAutorun(entry, true, executable));
  CAutorun autorun(entry, executable);
  autorun.ToggleAutorun();
  EXPECT_FALSE(autorun.IsAutorunOn());
  EXPECT_TRUE(fs::is_regular_file(temp.path() / "config" / "autostart"));
}

TEST_F(Autorun, NoConfigurationFolderReadsOffAndWritesNothing) {
  // An empty entry path stands for no configuration folder: a toggle changes only the remembered
  // state, and nothing is read or written.
  CAutorun autorun({}, executable);
  EXPECT_FALSE(autorun.IsAutorunOn());
  autorun.ToggleAutorun();
  EXPECT_TRUE(autorun.Remembered());
  EXPECT_FALSE(autorun.IsAutorunOn());
}

}  // namespace
}  // namespace qm27::autostart
