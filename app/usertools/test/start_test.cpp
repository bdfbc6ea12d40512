// The start of the application, with a stand-in main window that logs what
// happens to it: one copy per user, the words exit and /s, the fatal start.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "qm27/fs/testsupport.h"

extern char** environ;

namespace qm27 {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using qm27::testing::TempFolder;

constexpr char kStubName[] = "qm27t-usertools-stub";

// One spawned copy of the stub application; while it has not been reaped, the destructor kills and
// reaps it, so a failing test leaves no process behind.
class Copy {
 public:
  Copy(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv) {
    // The extra variables replace inherited ones of the same name (the
    // first of two entries is the one a program sees).
    auto overridden = [&extraEnv](const std::string& entry) {
      // The name keeps its '=', so "XDG_RUNTIME_DIR=/tmp/r" only replaces an inherited
      // "XDG_RUNTIME_DIR=..." and not "XDG_RUNTIME_DIRS=..."; an entry with no '=' gives npos + 1
      // = 0, an empty name that every extra matches, so it is dropped whenever there are extras.
      const std::string name = entry.substr(0, entry.find('=') + 1);
      for (const auto& extra : extraEnv)
        if (extra.compare(0, name.size(), name) == 0) return true;
      return false;
    };
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
      if (!overridden(*e)) env.emplace_back(*e);
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> envp;
    // The pointers point into env and all, which live until posix_spawn has returned.
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    // argv[0] is the stub's path; posix_spawn runs that path without a PATH search.
    std::vector<std::string> all = {QM27T_STUB_APP};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    // On failure pid_ stays -1, and the destructor then kills nothing.
    if (::posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
  }
  ~Copy() {
    if (pid_ > 0 && !exited_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  // The moved-from copy gets pid -1, so only the vector's copy kills the process; this lets the
  // tests keep copies in a std::vector.
  Copy(Copy&& other) noexcept : pid_(other.pid_), exited_(other.exited_), status_(other.status_) {
    other.pid_ = -1;
  }

  pid_t pid() const { return pid_; }
  // True when the copy ended within the time; its exit status is then kept.
  bool WaitForExit(std::chrono::milliseconds limit = 10s) {
    // The waitpid check comes before the deadline test, so a zero limit still polls once; a reaped
    // status is kept, and later calls return true at once.
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!exited_) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        status_ = status;
        break;
      }
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(10ms);
    }
    return true;
  }
  bool Running() {
    if (exited_) return false;
    // Polling also reaps a copy that has ended, which keeps its exit code for ExitCode.
    return !WaitForExit(0ms);
  }
  // -1 when the copy has not been reaped or was ended by a signal, as after Kill.
  int ExitCode() const { return exited_ && WIFEXITED(status_) ? WEXITSTATUS(status_) : -1; }
  void Kill() {
    ::kill(pid_, SIGKILL);
    // Reaping here marks the copy as exited, so the destructor sends no second kill.
    WaitForExit();
  }

 private:
  pid_t pid_ = -1;
  bool exited_ = false;
  int status_ = 0;
};

// Each test gets its own folder: the lock and the socket land in its runtime folder, and the
// window log and the configuration in its temp folder, so tests do not see each other's copies.
class AppStart : public ::testing::Test {
 protected:
  Copy Launch(const std::vector<std::string>& args, bool identified = false,
              std::vector<std::string> env = {}) {
    // These come after the caller's extras, and all of them replace inherited variables of the
    // same name.
    env.push_back("XDG_RUNTIME_DIR=" + runtime.string());
    env.push_back("QM27T_STUB_LOG=" + log.string());
    env.push_back(std::string("QM27T_STUB_IDENTIFIED=") + (identified ? "1" : "0"));
    env.push_back("XDG_CONFIG_HOME=" + (temp.path() / "config").string());
    return Copy(args, env);
  }

  std::vector<std::string> Log() {
    std::ifstream in(log);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  size_t Count(const std::string& line) {
    auto lines = Log();
    return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
  }
  // Waits until the log holds `line` `times` times.
  bool WaitForLine(const std::string& line, size_t times = 1, std::chrono::milliseconds limit = 10s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    // Rereads the whole log every 10 ms, because the copies append to it from other processes.
    while (Count(line) < times) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(10ms);
    }
    return true;
  }
  // Starts the first copy and waits until its window exists and listens.
  Copy StartFirst(const std::vector<std::string>& args, bool identified) {
    Copy first = Launch(args, identified);
    // The stub logs its tray line in its constructor, and the factory that calls it runs after
    // ListenForLaterCopies, so by then the copy listens.
    EXPECT_TRUE(WaitForLine("tray 0")) << "the first copy did not start";
    // Its event loop runs once it answers a copy that asks for nothing it can do.
    return first;
  }
  std::string Joined() {
    std::ostringstream out;
    for (const auto& l : Log()) out << l << " | ";
    return out.str();
  }

  TempFolder temp;
  // Runs after temp is built, because temp is declared first; the folder gets owner-only
  // permissions (0700).
  fs::path runtime = [this] {
    fs::create_directory(temp.path() / "runtime");
    fs::permissions(temp.path() / "runtime", fs::perms::owner_all);
    return temp.path() / "runtime";
  }();
  fs::path log = temp.path() / "window.log";
};

TEST_F(AppStart, AFirstCopyCreatesItsWindowNamedAfterTheExecutable) {
  Copy first = Launch({});
  ASSERT_TRUE(WaitForLine(std::string("created hidden=0 name=") + kStubName)) << Joined();
  EXPECT_TRUE(fs::exists(runtime / (std::string(kStubName) + ".lock")));
  EXPECT_TRUE(fs::is_socket(runtime / (std::string(kStubName) + ".socket")));
  EXPECT_TRUE(first.Running());
}

TEST_F(AppStart, ASecondCopyBringsTheFirstForwardOnlyWhenItsMouseIsIdentified) {
  for (bool identified : {true, false}) {
    SCOPED_TRACE(identified ? "identified" : "not identified");
    // Each round starts with an empty log; the lock and socket left by the previous round's killed
    // copy stay in place.
    fs::remove(log);
    Copy first = StartFirst({"/s"}, identified);
    // A window never shown has nothing to hide: the tray line says it started.
    ASSERT_TRUE(identified ? WaitForLine("hidden") : WaitForLine("tray 0")) << Joined();
    const size_t shownBefore = Count("shown");
    Copy second = Launch({});
    ASSERT_TRUE(second.WaitForExit()) << "the second copy did not end";
    EXPECT_EQ(second.ExitCode(), 0);
    if (identified) {
      EXPECT_TRUE(WaitForLine("shown", shownBefore + 1)) << Joined();
    } else {
      // An absence has no line to wait for, so the test waits a fixed time before it counts.
      std::this_thread::sleep_for(300ms);
      EXPECT_EQ(Count("shown"), shownBefore) << Joined();
    }
    // The second copy handed over its request and ended before the factory ran, so the only window
    // is the first one.
    EXPECT_EQ(Count("created hidden=1 name=" + std::string(kStubName)), 1u)
        << "no second window: " << Joined();
    EXPECT_TRUE(first.Running());
    first.Kill();
  }
}

TEST_F(AppStart, ExitInCapitalsEndsTheRunningCopy) {
  Copy first = StartFirst({}, true);
  Copy second = Launch({"EXIT"});
  ASSERT_TRUE(second.WaitForExit());
  EXPECT_EQ(second.ExitCode(), 0);
  ASSERT_TRUE(first.WaitForExit()) << Joined();
  EXPECT_EQ(first.ExitCode(), 0);
  // The stub logs "exit" when it handles the exit command that OnRequest sends to the window.
  EXPECT_EQ(Count("exit"), 1u) << "by the tray's exit command: " << Joined();
  EXPECT_EQ(Count("destroyed"), 1u) << Joined();
  EXPECT_FALSE(fs::exists(runtime / (std::string(kStubName) + ".socket"))) << "the socket goes with the copy";
}

TEST_F(AppStart, ExitWithNoCopyRunningEndsAtOnce) {
  // A dash and mixed case still count as the word exit.
  Copy copy = Launch({"--ExIt"});
  ASSERT_TRUE(copy.WaitForExit());
  EXPECT_EQ(copy.ExitCode(), 0);
  // InitInstance returns before Qt starts and before the factory runs.
  EXPECT_TRUE(Log().empty()) << "no window was made: " << Joined();
  Copy next = Launch({});
  // This only starts if ExitInstance let the lock go.
  EXPECT_TRUE(WaitForLine("tray 0")) << "the lock was let go";
}

TEST_F(AppStart, SlashSKeepsTheWindowHiddenAndAddsTheTrayIcon) {
  Copy first = Launch({"/S"}, true);
  ASSERT_TRUE(WaitForLine("hidden")) << Joined();
  const auto lines = Log();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "created hidden=1 name=" + std::string(kStubName));
  EXPECT_EQ(lines[1], "tray 0") << "the icon was added (the tests' display has no notification area)";
  std::this_thread::sleep_for(300ms);
  // Shown by its own start-up and hidden at once, before anything was drawn:
  // the last word is hidden.
  EXPECT_EQ(Log().back(), "hidden") << Joined();
  EXPECT_TRUE(first.Running());
}

TEST_F(AppStart, AFatalStartEndsWithCodeZeroAndFreesTheLock) {
  // The stub's factory then returns null, and RunUserTools returns ExitInstance's 0.
  Copy copy = Launch({}, false, {"QM27T_STUB_FATAL=1"});
  ASSERT_TRUE(copy.WaitForExit());
  EXPECT_EQ(copy.ExitCode(), 0);
  EXPECT_EQ(Log(), std::vector<std::string>{"fatal"});
  Copy next = Launch({});
  EXPECT_TRUE(WaitForLine("tray 0")) << Joined();
}

// SIGKILL skips ExitInstance, so the lock and the socket file stay behind; the next copy must take
// over a lock nobody holds.
TEST_F(AppStart, ALockLeftByAKilledCopyDoesNotBlockTheNextStart) {
  Copy first = StartFirst({}, true);
  first.Kill();
  ASSERT_TRUE(fs::is_socket(runtime / (std::string(kStubName) + ".socket")));
  Copy next = Launch({});
  // Two "tray 0" lines: one from the killed copy and one from the new window.
  EXPECT_TRUE(WaitForLine("tray 0", 2)) << Joined();
  EXPECT_TRUE(next.Running());
}

TEST_F(AppStart, FiftyCopiesStartedAtOnceLeaveExactlyOneRunning) {
  std::vector<Copy> copies;
  // The copies start in a race for the lock.
  for (int i = 0; i < 50; ++i) copies.push_back(Launch({}));
  auto countRunning = [&copies] {
    return std::count_if(copies.begin(), copies.end(), [](Copy& c) { return c.Running(); });
  };
  const auto end = std::chrono::steady_clock::now() + 30s;
  while (countRunning() > 1 && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(20ms);
  // Waits a little longer, so a late second window would still reach the log.
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(countRunning(), 1) << Joined();
  EXPECT_EQ(Count("tray 0"), 1u) << "one window: " << Joined();
  for (Copy& copy : copies) {
    // The copy still running is killed by its destructor at the end of the test.
    if (!copy.Running()) {
      EXPECT_EQ(copy.ExitCode(), 0) << "a later copy ends normally";
    }
  }
}

}  // namespace
}  // namespace qm27
