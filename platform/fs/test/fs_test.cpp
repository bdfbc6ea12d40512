/*
 * Tests the folder and file helpers against real temporary folders, environment variables and
 * process limits. The folder tests set the three environment variables for each case and check the
 * derived paths. The read tests fill the destination with a marker byte to see exactly which bytes
 * change. The write tests check content, permissions, link handling and that no temporary file
 * remains. Failures come both from the fault hook and from real conditions: a file-size limit, a
 * read-only folder, and a read-only file checked by an unprivileged child process.
 */
#include "qm27/fs/fs.h"

#include "qm27/fs/testsupport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace qm27 {
namespace {
namespace fs = std::filesystem;

using testing::FolderEntries;
using testing::ReadAll;
using testing::ScopedEnv;
using testing::TempFolder;
using testing::WriteRaw;
using ScopedFaultHook = testing::ScopedWriteFault;

TEST(Folders, ConfigFolderFollowsTheEnvironment) {
  struct Case {
    const char* dataHome;
    const char* xdg;
    const char* home;
    const char* expected;  // nullptr: no folder
  };
  const Case cases[] = {
      {"/d", "/x", "/h", "/d/Vavivi rozer/Config"},
      {nullptr, "/x", "/h", "/x/Vavivi rozer/Config"},
      {"", "/x", "/h", "/x/Vavivi rozer/Config"},
      {nullptr, "relative", "/h", "/h/.local/share/Vavivi rozer/Config"},  // XDG wants absolute
      {nullptr, nullptr, "/h", "/h/.local/share/Vavivi rozer/Config"},
  };
  for (const Case& c : cases) {
    // The third case expects an empty QM27T_DATA_HOME to be passed over just like an unset one.
    ScopedEnv a("QM27T_DATA_HOME", c.dataHome), b("XDG_DATA_HOME", c.xdg), h("HOME", c.home);
    auto folder = ConfigFolderPath();
    ASSERT_TRUE(folder.has_value());
    EXPECT_EQ(folder->string(), c.expected);
  }
}

TEST(Folders, EnsureConfigFolderCreatesParents) {
  TempFolder temp;
  // The data home does not exist yet, so EnsureConfigFolder must create a/b and both folders below
  // it.
  ScopedEnv env("QM27T_DATA_HOME", (temp.path() / "a" / "b").c_str());
  std::vector<std::string> messages;
  auto folder = EnsureConfigFolder([&](const std::string& m) { messages.push_back(m); });
  ASSERT_TRUE(folder.has_value());
  EXPECT_TRUE(fs::is_directory(temp.path() / "a/b/Vavivi rozer/Config"));
  EXPECT_TRUE(messages.empty());
  // With no callback, a second call finds the folder and returns the same path without creating
  // anything.
  EXPECT_EQ(EnsureConfigFolder(), folder);  // already there
}

TEST(Folders, EnsureConfigFolderFailureGivesTheMessage) {
  TempFolder temp;
  WriteRaw(temp.path() / "file", {1});
  // A regular file where a folder should be: creating below it fails, even as root.
  ScopedEnv env("QM27T_DATA_HOME", (temp.path() / "file").c_str());
  std::vector<std::string> messages;
  auto folder = EnsureConfigFolder([&](const std::string& m) { messages.push_back(m); });
  EXPECT_FALSE(folder.has_value());
  EXPECT_EQ(messages, std::vector<std::string>{"创建Config数据文件失败！"});
}

TEST(Folders, ProgramFolderHoldsTheRunningExecutable) {
  fs::path folder = ProgramFolder();
  EXPECT_TRUE(folder.is_absolute());
  // The test binary must be named qm27_fs_test for this check.
  EXPECT_TRUE(fs::exists(folder / "qm27_fs_test"));
}

TEST(ReadFilePrefix, SizesAgainstTheDestination) {
  TempFolder temp;
  struct Case {
    const char* what;
    size_t fileSize;  // SIZE_MAX: no file
    ReadStatus status;
    size_t bytesRead;
  };
  const Case cases[] = {
      {"missing", SIZE_MAX, ReadStatus::kMissing, 0}, {"empty", 0, ReadStatus::kOk, 0},
      {"short", 100, ReadStatus::kOk, 100},           {"exact", 300, ReadStatus::kOk, 300},
      {"longer", 1000, ReadStatus::kOk, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::path file = temp.path() / c.what;
    std::vector<uint8_t> content;
    for (size_t i = 0; c.fileSize != SIZE_MAX && i < c.fileSize; ++i)
      content.push_back(static_cast<uint8_t>(i * 7 + 1));
    if (c.fileSize != SIZE_MAX) WriteRaw(file, content);
    // 0xEE marks untouched bytes. For "longer", 300 of 1000 bytes arrive; for "short", bytes 100
    // to 299 must stay 0xEE.
    std::vector<uint8_t> destination(300, 0xEE);
    ReadResult result = ReadFilePrefix(file, destination);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.bytesRead, c.bytesRead);
    for (size_t i = 0; i < destination.size(); ++i) {
      uint8_t expected = i < c.bytesRead ? content[i] : 0xEE;
      ASSERT_EQ(destination[i], expected) << i;
    }
    // fileSize is not checked for the missing case, where nothing was opened.
    if (c.fileSize != SIZE_MAX) {
      EXPECT_EQ(result.fileSize, c.fileSize);
    }
  }
}

TEST(ReadFilePrefix, AFolderIsUnreadableAndChangesNothing) {
  TempFolder temp;
  std::vector<uint8_t> destination(16, 0xEE);
  ReadResult result = ReadFilePrefix(temp.path(), destination);
  EXPECT_EQ(result.status, ReadStatus::kUnreadable);
  EXPECT_FALSE(result.error.empty());
  // The scratch-buffer read leaves the destination untouched when it fails.
  EXPECT_EQ(destination, std::vector<uint8_t>(16, 0xEE));
}

TEST(WriteFileAtomic, CreatesAndReplaces) {
  TempFolder temp;
  fs::path file = temp.path() / "default0";
  std::vector<uint8_t> first(5884, 0x11), second(10, 0x22);
  ASSERT_TRUE(WriteFileAtomic(file, first).ok);
  EXPECT_EQ(ReadAll(file), first);
  // A new file gets 0666 less the umask, so expecting rw-r--r-- here assumes the test process runs
  // with a umask such as 022.
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  // Narrowed to 0600 so the next write can show that an existing file keeps its mode.
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_TRUE(WriteFileAtomic(file, second).ok);
  EXPECT_EQ(ReadAll(file), second);  // truncated to the new content
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);  // kept
  // Only the target remains, because the temporary file was renamed, not copied.
  EXPECT_EQ(FolderEntries(temp.path()), std::vector<fs::path>{"default0"});
}

// A new file gets the permissions the user's umask gives any new file.
TEST(WriteFileAtomic, NewFilesFollowTheUmask) {
  struct Case {
    mode_t umask;
    fs::perms expected;
  };
  const fs::perms rw = fs::perms::owner_read | fs::perms::owner_write;
  // The expected modes work out as 0666 & ~077 = 0600, 0666 & ~027 = 0640 and 0666 & ~002 = 0664.
  const Case cases[] = {
      {077, rw},
      {027, rw | fs::perms::group_read},
      {002, rw | fs::perms::group_read | fs::perms::group_write | fs::perms::others_read},
  };
  TempFolder temp;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.umask);
    const mode_t previous = ::umask(c.umask);
    const fs::path file = temp.path() / ("new" + std::to_string(c.umask));
    const bool ok = WriteFileAtomic(file, std::vector<uint8_t>(4, 1)).ok;
    ::umask(previous);
    ASSERT_TRUE(ok);
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, c.expected);
  }
}

TEST(WriteFileAtomic, ReplacesTheFileALinkNames) {
  TempFolder temp;
  fs::create_directory(temp.path() / "real");
  WriteRaw(temp.path() / "real" / "default3", {1});
  // A relative link target, resolved against the folder that holds the link.
  fs::create_symlink("real/default3", temp.path() / "default3");
  ASSERT_TRUE(WriteFileAtomic(temp.path() / "default3", std::vector<uint8_t>{7, 8}).ok);
  // The link stays a link; only the file it names gets the new content.
  EXPECT_TRUE(fs::is_symlink(temp.path() / "default3"));
  EXPECT_EQ(ReadAll(temp.path() / "real" / "default3"), (std::vector<uint8_t>{7, 8}));
}

// A failure at any step leaves the old file as it was and no temporary file.
TEST(WriteFileAtomic, InjectedFailuresKeepTheOldFile) {
  const WriteStep steps[] = {WriteStep::kCreateTemp, WriteStep::kWriteTemp, WriteStep::kSyncTemp,
                             WriteStep::kReplace};
  for (WriteStep step : steps) {
    SCOPED_TRACE(static_cast<int>(step));
    TempFolder temp;
    fs::path file = temp.path() / "sequence.dat";
    std::vector<uint8_t> old(34244, 0x5A);
    WriteRaw(file, old);
    fs::path seenTemp;
    size_t tempSizeAtFailure = 0;
    ScopedFaultHook hook([&](WriteStep at, const fs::path& tempFile) {
      // Only the step under test fails; earlier steps run for real.
      if (at != step) return 0;
      seenTemp = tempFile;
      std::error_code ignored;
      // At kCreateTemp the path is only the mkostemp pattern, so no size is read.
      tempSizeAtFailure = at == WriteStep::kCreateTemp ? 0 : fs::file_size(tempFile, ignored);
      return ENOSPC;
    });
    WriteResult result = WriteFileAtomic(file, std::vector<uint8_t>(34244, 0xA5));
    EXPECT_FALSE(result.ok);
    // strerror(ENOSPC) reads "No space left on device", which must appear in the reported error.
    EXPECT_NE(result.error.find("No space left"), std::string::npos) << result.error;
    EXPECT_EQ(ReadAll(file), old);
    EXPECT_EQ(FolderEntries(temp.path()), std::vector<fs::path>{"sequence.dat"});
    // At kCreateTemp this is the pattern path and at later steps the created file; both sit in the
    // target's folder.
    EXPECT_EQ(seenTemp.parent_path(), temp.path());  // the temporary file sits beside it
    if (step == WriteStep::kReplace) {
      // The failure just before the rename comes after all 34244 bytes were written and flushed.
      EXPECT_EQ(tempSizeAtFailure, 34244u);
    }
  }
}

// Real failures, not simulated: they happen for root too.
TEST(WriteFileAtomic, RealFailuresKeepTheOldFile) {
  TempFolder temp;
  // The target is a folder: the temporary file is written, the rename fails.
  fs::create_directory(temp.path() / "taken");
  // Renaming a file over a folder fails, so the temporary file that was written must be removed
  // again.
  EXPECT_FALSE(WriteFileAtomic(temp.path() / "taken", std::vector<uint8_t>(8, 1)).ok);
  EXPECT_TRUE(fs::is_directory(temp.path() / "taken"));
  // The folder is no folder.
  WriteRaw(temp.path() / "plain", {1, 2, 3});
  // faccessat reports ENOTDIR here, not EACCES, so the refusal comes from mkostemp.
  EXPECT_FALSE(WriteFileAtomic(temp.path() / "plain" / "default0", std::vector<uint8_t>(8, 1)).ok);
  EXPECT_EQ(ReadAll(temp.path() / "plain"), (std::vector<uint8_t>{1, 2, 3}));
  // The folder is gone.
  EXPECT_FALSE(WriteFileAtomic(temp.path() / "none" / "default0", std::vector<uint8_t>(8, 1)).ok);
  // Only taken and plain remain, so none of the three attempts left a temporary file.
  EXPECT_EQ(FolderEntries(temp.path()).size(), 2u);
}

// A full disk, made real with a file size limit: the write of the temporary
// file fails part way, the old file stays.
TEST(WriteFileAtomic, FullDiskKeepsTheOldFile) {
  TempFolder temp;
  fs::path file = temp.path() / "default1";
  std::vector<uint8_t> old(200, 0x33);
  WriteRaw(file, old);
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Writing past RLIMIT_FSIZE raises SIGXFSZ, which would kill the test process; with the signal
  // ignored, the write fails with EFBIG instead.
  auto savedSignal = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit limited = saved;
  // 1000 bytes leaves the 200-byte old file alone but stops the 5884-byte temporary file part way.
  limited.rlim_cur = 1000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  WriteResult result = WriteFileAtomic(file, std::vector<uint8_t>(5884, 0x44));
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, savedSignal);
  // Both the limit and the signal are restored before any check.
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(ReadAll(file), old);
  EXPECT_EQ(FolderEntries(temp.path()), std::vector<fs::path>{"default1"});
}

// A read-only folder. Root writes through permission bits, so there the
// refusal is injected where the system would report it.
TEST(WriteFileAtomic, ReadOnlyFolderKeepsTheOldFile) {
  TempFolder temp;
  fs::path file = temp.path() / "default2";
  WriteRaw(file, {9, 9, 9});
  // r-x for the owner, so creating the temporary file beside the target fails with EACCES for an
  // ordinary user.
  fs::permissions(temp.path(), fs::perms::owner_read | fs::perms::owner_exec);
  std::optional<ScopedFaultHook> hook;
  if (::geteuid() == 0)
    hook.emplace([](WriteStep step, const fs::path&) { return step == WriteStep::kCreateTemp ? EACCES : 0; });
  WriteResult result = WriteFileAtomic(file, std::vector<uint8_t>(5884, 1));
  // Restored before the checks, so a failing check cannot leave the folder read-only.
  fs::permissions(temp.path(), fs::perms::owner_all);
  EXPECT_FALSE(result.ok);
  EXPECT_NE(result.error.find("Permission denied"), std::string::npos) << result.error;
  EXPECT_EQ(ReadAll(file), (std::vector<uint8_t>{9, 9, 9}));
  EXPECT_EQ(FolderEntries(temp.path()), std::vector<fs::path>{"default2"});
}

// Runs the check as an unprivileged user: for root the permission bits of a
// file do not stop a write. Returns the check's exit code, 77 when the
// process could not drop its privileges.
int RunUnprivileged(const std::function<int()>& check) {
  if (::geteuid() != 0) return check();
  pid_t child = ::fork();
  if (child == 0) {
    // The group is dropped first, because after setuid the process could no longer change its
    // group; 77 reports that either step failed.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(77);
    ::_exit(check());
  }
  int status = 0;
  // -1 covers a failed fork, a failed wait, and a child ended by a signal.
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// A file the user made read-only is not replaced, just as opening it for
// writing would fail; the folder around it stays writable.
TEST(WriteFileAtomic, ReadOnlyFileKeepsItsContent) {
  TempFolder temp;
  // The folder is opened to everyone so the unprivileged child could create a temporary file
  // there; the refusal must therefore come from the file's own permissions.
  fs::permissions(temp.path(), fs::perms::all);
  fs::path file = temp.path() / "mine.gmp";
  WriteRaw(file, {4, 5, 6});
  // 0444, not writable even by its owner.
  fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  int code = RunUnprivileged([&] {
    WriteResult result = WriteFileAtomic(file, std::vector<uint8_t>(5884, 1));
    // Distinct exit codes tell the parent which check failed.
    if (result.ok) return 1;
    if (result.error.find("Permission denied") == std::string::npos) return 2;
    if (ReadAll(file) != std::vector<uint8_t>{4, 5, 6}) return 3;
    if (FolderEntries(temp.path()) != std::vector<fs::path>{"mine.gmp"}) return 4;
    return 0;
  });
  // RunUnprivileged returns 77 when it could not drop privileges.
  if (code == 77) GTEST_SKIP() << "cannot drop privileges";
  EXPECT_EQ(code, 0);
  // Checked again in the parent, which runs whether or not a child was forked.
  EXPECT_EQ(ReadAll(file), (std::vector<uint8_t>{4, 5, 6}));
}

}  // namespace
}  // namespace qm27
