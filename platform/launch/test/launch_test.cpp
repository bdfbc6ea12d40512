/*
 * Tests LaunchProgram by having it start small shell scripts in a temporary folder. Each script
 * writes what it sees into a record file, and the test polls for that file because the launched
 * program runs detached and may finish after LaunchProgram returns. The cases cover a direct
 * executable, a plain file handed to a script named xdg-open found through PATH, targets that must
 * start nothing, and descriptor inheritance.
 */
#include "qm27/launch/launch.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "qm27/fs/testsupport.h"

namespace qm27 {
namespace {

namespace fs = std::filesystem;
using testing::ReadAll;
using testing::ScopedEnv;
using testing::TempFolder;

class LaunchProgramTest : public ::testing::Test {
 protected:
  // A shell script that writes its arguments, one per line, into `record`.
  fs::path Script(const std::string& name, const fs::path& record) {
    const fs::path path = folder_.path() / name;
    // The script writes "<record>.part" and only then moves it into place, so WaitForRecord, which
    // waits for the record to exist, never reads a half-written file. "$0" comes first, so the
    // first recorded line is the path the program was started with.
    std::ofstream(path) << "#!/bin/sh\nfor a in \"$0\" \"$@\"; do echo \"$a\"; done > '" << record.string()
                        << ".part'\n/bin/mv '" << record.string() << ".part' '" << record.string() << "'\n";
    fs::permissions(path, fs::perms::owner_all);
    return path;
  }

  // What the started program recorded, once it has; empty after 20 s.
  static std::string WaitForRecord(const fs::path& record) {
    // 2000 rounds of 10 ms make the 20 s limit.
    for (int i = 0; i < 2000 && !fs::exists(record); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const auto bytes = ReadAll(record);
    return {bytes.begin(), bytes.end()};
  }

  TempFolder folder_;
};

TEST_F(LaunchProgramTest, RunsAnExecutableDirectlyWithItsPathAsOneArgument) {
  const fs::path record = folder_.path() / "ran";
  // The name holds a space and a semicolon, so a single recorded line shows the path reached the
  // program as one argument that no shell split.
  const fs::path program = Script("my program; echo split", record);
  ASSERT_TRUE(LaunchProgram(program.string()));
  EXPECT_EQ(WaitForRecord(record), program.string() + "\n");
}

TEST_F(LaunchProgramTest, OpensAnyOtherFileWithTheDesktopsHandler) {
  const fs::path record = folder_.path() / "opened";
  const fs::path bin = folder_.path() / "bin";
  fs::create_directory(bin);
  const fs::path opener = Script("xdg-open", record);
  // Only the copy in bin remains, and PATH is then pointed at bin, so execvp resolves "xdg-open"
  // to this script and its $0 is the resolved path.
  fs::rename(opener, bin / "xdg-open");
  ScopedEnv path("PATH", bin.c_str());
  const fs::path document = folder_.path() / "notes 1.txt";
  std::ofstream(document) << "text";

  ASSERT_TRUE(LaunchProgram(document.string()));
  // The document's name has a space, yet it must arrive as the opener's single argument.
  EXPECT_EQ(WaitForRecord(record), (bin / "xdg-open").string() + "\n" + document.string() + "\n");
}

TEST_F(LaunchProgramTest, StartsNothingForWhatDoesNotOpenAsAFile) {
  const fs::path record = folder_.path() / "ran";
  Script("program", record);
  const fs::path bin = folder_.path() / "bin";
  fs::create_directory(bin);
  fs::rename(Script("xdg-open", record), bin / "xdg-open");
  ScopedEnv path("PATH", bin.c_str());

  // These are the empty string, a missing file and two directories; a directory opens for reading
  // but fails the regular-file check.
  for (const std::string& target :
       {std::string(), (folder_.path() / "missing").string(), folder_.path().string(), bin.string()}) {
    EXPECT_FALSE(LaunchProgram(target)) << "'" << target << "'";
  }
  // Anything started would have written its record by now.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // The program and the opener both write the same record, so its absence shows neither ran.
  EXPECT_FALSE(fs::exists(record));
}

TEST_F(LaunchProgramTest, TheProgramGetsNoneOfOurDescriptors) {
  constexpr int kInherited = 50;  // without close-on-exec, like a careless library's
  // dup2 does not set close-on-exec on descriptor 50, so only the child's closing of every
  // descriptor from 3 up keeps it from the script.
  ASSERT_EQ(::dup2(STDOUT_FILENO, kInherited), kInherited);
  const fs::path record = folder_.path() / "fd";
  const fs::path program = folder_.path() / "check-fd";
  // /proc/$$/fd lists the script shell's own descriptors.
  std::ofstream(program) << "#!/bin/sh\nif [ -e /proc/$$/fd/" << kInherited
                         << " ]; then echo open; else echo closed; fi > '" << record.string()
                         << ".part'\n/bin/mv '" << record.string() << ".part' '" << record.string() << "'\n";
  fs::permissions(program, fs::perms::owner_all);

  const bool started = LaunchProgram(program.string());
  ::close(kInherited);
  ASSERT_TRUE(started);
  EXPECT_EQ(WaitForRecord(record), "closed\n");
}

}  // namespace
}  // namespace qm27
