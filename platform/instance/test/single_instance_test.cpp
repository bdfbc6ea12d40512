/*
 * Exercises the single-instance code against real files, sockets and processes in a temporary
 * folder. It covers the command-word parser and argument join, the choice of runtime folder, and
 * the roles SingleInstance::Start returns. A Server helper plays the first copy's event loop on a
 * thread, so a second SingleInstance in the same process can deliver a request to it. The last two
 * tests fork processes, so a lock holder can be killed and many copies can race, each reporting
 * its role by exit code.
 */
#include "qm27/instance/single_instance.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <map>
#include <thread>
#include <vector>

#include "qm27/fs/testsupport.h"

namespace qm27::instance {
namespace {

namespace fs = std::filesystem;
using qm27::testing::ScopedEnv;
using qm27::testing::TempFolder;

constexpr char kApp[] = "qm27t-usertools";

TEST(CommandWords, AreFoundAnywhereInAnyCase) {
  const struct {
    const char* line;
    bool exit;
    bool hidden;
  } cases[] = {
      {"", false, false},      {"exit", true, false},   {"EXIT", true, false},      {"ExIt", true, false},
      {"/s", false, true},     {"/S", false, true},     {"--exiting", true, false}, {"a/sb", false, true},
      {"/s exit", true, true}, {"ex it", false, false}, {"\\s", false, false},      {"-s", false, false},
  };
  // Matching is plain substring search after lowering. So "--exiting" and "a/sb" count, while "ex
  // it", "\\s" and "-s" do not.
  for (const auto& c : cases) {
    const CommandWords words = ParseCommandWords(c.line);
    EXPECT_EQ(words.exit, c.exit) << c.line;
    EXPECT_EQ(words.hidden, c.hidden) << c.line;
  }
}

TEST(CommandWords, TheProgramPathIsNotPartOfTheLine) {
  // The program path contains both "exit" and "/s", so the expected results show argv[0] is
  // skipped; with argc 1 the line is empty.
  const char* argv[] = {"/opt/exit/s/qm27t-usertools", "one", "TWO", nullptr};
  EXPECT_EQ(JoinArguments(3, argv), "one TWO");
  EXPECT_EQ(JoinArguments(1, argv), "");
}

TEST(RuntimeFolder, IsTheSessionFolderWhenSet) {
  TempFolder temp;
  ScopedEnv runtime("XDG_RUNTIME_DIR", temp.path().c_str());
  // A set XDG_RUNTIME_DIR is returned as is, without the checks the /tmp fallback makes.
  EXPECT_EQ(RuntimeFolder(kApp), temp.path());
}

// Without a session folder a private folder in /tmp is made; the test uses an
// application name of its own and removes the folder again.
TEST(RuntimeFolder, WithoutSessionFolderIsAPrivateFolderInTmp) {
  ScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
  const std::string app = "qm27-instance-test-" + std::to_string(::getpid());
  std::string error;
  const auto folder = RuntimeFolder(app, &error);
  ASSERT_TRUE(folder) << error;
  EXPECT_EQ(*folder, fs::path("/tmp") / (app + "-" + std::to_string(::getuid())));
  struct stat st {};
  ASSERT_EQ(::lstat(folder->c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // A second call meets EEXIST from mkdir and accepts the folder after the ownership and mode
  // checks.
  EXPECT_EQ(RuntimeFolder(app), folder) << "an existing private folder is used again";
  fs::remove(*folder);
}

TEST(RuntimeFolder, RefusesAFolderOthersCanEnterOrALink) {
  ScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
  TempFolder temp;
  const std::string app = "qm27-instance-test-" + std::to_string(::getpid());
  const fs::path expected = fs::path("/tmp") / (app + "-" + std::to_string(::getuid()));

  ASSERT_EQ(::mkdir(expected.c_str(), 0700), 0);
  ::chmod(expected.c_str(), 0755);
  std::string error;
  EXPECT_FALSE(RuntimeFolder(app, &error));
  EXPECT_NE(error.find("not a private folder"), std::string::npos) << error;
  fs::remove(expected);

  // A link to a folder is refused because lstat examines the link itself, which is not a
  // directory.
  fs::create_directory_symlink(temp.path(), expected);
  EXPECT_FALSE(RuntimeFolder(app));
  fs::remove(expected);
}

// The first copy serving requests on a thread, as its event loop would.
class Server {
 public:
  Server(SingleInstance& first, std::string answer) : first_(first), answer_(std::move(answer)) {
    // The 20 ms poll limit lets the loop notice stop_ soon after it is set.
    thread_ = std::thread([this] {
      while (!stop_) {
        pollfd p{first_.ListenFd(), POLLIN, 0};
        if (::poll(&p, 1, 20) > 0)
          first_.ServePending([this](std::string_view request) {
            requests_.emplace_back(request);
            return answer_;
          });
      }
    });
  }
  ~Server() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  // The thread is joined before requests_ is returned, so the vector is read only after the thread
  // that fills it has ended.
  std::vector<std::string> Requests() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    return requests_;
  }

 private:
  SingleInstance& first_;
  std::string answer_;
  std::atomic<bool> stop_{false};
  std::vector<std::string> requests_;
  std::thread thread_;
};

TEST(SingleInstance, TheSecondCopyDeliversItsRequestAndGetsTheAnswer) {
  TempFolder temp;
  SingleInstance first(kApp, temp.path());
  ASSERT_EQ(first.Start(kRequestShow), SingleInstance::Role::kFirst) << first.Error();
  EXPECT_TRUE(fs::exists(first.LockPath()));
  EXPECT_TRUE(fs::is_socket(first.SocketPath()));
  // The socket is owner-only because Listen binds it under a 077 umask.
  EXPECT_EQ(fs::status(first.SocketPath()).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::owner_exec);

  std::vector<std::string> requests;
  {
    Server server(first, std::string(kAnswerIgnored));
    SingleInstance second(kApp, temp.path());
    EXPECT_EQ(second.Start(kRequestExit), SingleInstance::Role::kSecond) << second.Error();
    EXPECT_EQ(second.Answer(), kAnswerIgnored);
    EXPECT_EQ(second.ListenFd(), -1);
    // The server stops only after the second copy already has its answer, so the single request is
    // recorded.
    requests = server.Requests();
  }
  EXPECT_EQ(requests, std::vector<std::string>{"exit"});
}

TEST(SingleInstance, ReleasingLetsTheNextCopyBeFirstAndRemovesTheSocket) {
  TempFolder temp;
  SingleInstance first(kApp, temp.path());
  ASSERT_EQ(first.Start(kRequestShow), SingleInstance::Role::kFirst);
  // Release unlinks the socket and closes the lock file, which drops the flock but leaves the
  // file.
  first.Release();
  EXPECT_FALSE(fs::exists(first.SocketPath()));
  SingleInstance next(kApp, temp.path());
  EXPECT_EQ(next.Start(kRequestShow), SingleInstance::Role::kFirst);
}

TEST(SingleInstance, AHolderThatNeverAnswersLeavesTheSecondCopyLost) {
  TempFolder temp;
  SingleInstance first(kApp, temp.path());
  ASSERT_EQ(first.Start(kRequestShow), SingleInstance::Role::kFirst);
  SingleInstance second(kApp, temp.path());
  const auto started = std::chrono::steady_clock::now();
  // The first copy never serves, so the second copy's reads time out within its 300 ms budget, and
  // Start returns kLost with the default error text.
  EXPECT_EQ(second.Start(kRequestShow, 300), SingleInstance::Role::kLost);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  EXPECT_FALSE(second.Error().empty());
}

TEST(SingleInstance, AnUnusableFolderFails) {
  TempFolder temp;
  SingleInstance copy(kApp, temp.path() / "missing");
  // Opening the lock file in a folder that does not exist fails, which sets lockFd_ to -2 and ends
  // Start at once with kFailed instead of retrying.
  EXPECT_EQ(copy.Start(kRequestShow, 200), SingleInstance::Role::kFailed);
  EXPECT_NE(copy.Error().find("cannot open"), std::string::npos) << copy.Error();
}

TEST(SingleInstance, ALeftoverSocketFileOrStrangeFileDoesNotBlockTheStart) {
  TempFolder temp;
  SingleInstance probe(kApp, temp.path());
  // A socket bound but never listened on, as a copy killed at the wrong
  // moment leaves it.
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, probe.SocketPath().c_str());
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::close(fd);
  // The lock file's content plays no part, since only the flock decides; Listen unlinks the stale
  // socket before binding its own.
  std::ofstream(probe.LockPath()) << "12345\n";

  SingleInstance copy(kApp, temp.path());
  EXPECT_EQ(copy.Start(kRequestShow), SingleInstance::Role::kFirst) << copy.Error();
  EXPECT_TRUE(fs::is_socket(copy.SocketPath()));
}

// Child processes report their role by exit code.
enum ChildCode { kChildFirst = 10, kChildSecond = 20, kChildLost = 30, kChildFailed = 40 };

int ChildCodeOf(SingleInstance::Role role) {
  switch (role) {
    case SingleInstance::Role::kFirst: return kChildFirst;
    case SingleInstance::Role::kSecond: return kChildSecond;
    case SingleInstance::Role::kLost: return kChildLost;
    case SingleInstance::Role::kFailed: return kChildFailed;
  }
  return 1;
}

TEST(SingleInstance, ACopyKilledWhileHoldingTheLockDoesNotBlockTheNext) {
  TempFolder temp;
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    SingleInstance first(kApp, temp.path());
    // The child reports its role over the pipe, then pauses, holding the lock until it is killed.
    const char role = first.Start(kRequestShow) == SingleInstance::Role::kFirst ? 'F' : 'x';
    (void)!::write(ready[1], &role, 1);
    ::pause();
    ::_exit(0);
  }
  char role = 0;
  ASSERT_EQ(::read(ready[0], &role, 1), 1);
  ::close(ready[0]);
  ::close(ready[1]);
  ASSERT_EQ(role, 'F');
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  // A killed copy never runs Release, so its socket file remains even though the kernel has
  // already dropped its flock.
  ASSERT_TRUE(fs::is_socket(SingleInstance(kApp, temp.path()).SocketPath()))
      << "the killed copy left its socket";

  SingleInstance next(kApp, temp.path());
  EXPECT_EQ(next.Start(kRequestShow, 1000), SingleInstance::Role::kFirst) << next.Error();
}

TEST(SingleInstance, FiftyCopiesStartedAtOnceLeaveExactlyOneFirst) {
  TempFolder temp;
  constexpr int kCopies = 50;
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  std::vector<pid_t> children;
  for (int i = 0; i < kCopies; ++i) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(go[1]);
      // Each child closed its own write end, so its read returns end of file only when the parent
      // closes the last one, releasing all children together.
      char start = 0;
      (void)!::read(go[0], &start, 1);  // all start together when the pipe closes
      SingleInstance copy(kApp, temp.path());
      // The 20 second limit lets later copies keep retrying while the single winner is busy
      // serving the others.
      const SingleInstance::Role role = copy.Start(kRequestShow, 20000);
      if (role == SingleInstance::Role::kFirst) {
        // Serve until every other copy was answered (or give up after a while).
        int served = 0;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // The winner serves until the 49 other copies have each been answered, or 30 seconds pass.
        while (served < kCopies - 1 && std::chrono::steady_clock::now() < end) {
          pollfd p{copy.ListenFd(), POLLIN, 0};
          if (::poll(&p, 1, 50) > 0)
            served += copy.ServePending([](std::string_view) { return std::string(kAnswerDone); });
        }
      }
      ::_exit(ChildCodeOf(role));
    }
    children.push_back(pid);
  }
  ::close(go[0]);
  ::close(go[1]);
  std::map<int, int> byCode;
  for (pid_t pid : children) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal is counted under -1, so it matches no role code.
    ++byCode[WIFEXITED(status) ? WEXITSTATUS(status) : -1];
  }
  // Exactly one copy holds the lock and all 49 others reach it as kSecond, so none may end kLost
  // or kFailed.
  EXPECT_EQ(byCode[kChildFirst], 1);
  EXPECT_EQ(byCode[kChildSecond], kCopies - 1);
}

}  // namespace
}  // namespace qm27::instance
