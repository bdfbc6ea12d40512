// The X11 probe against a private Xvfb server.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "qm27/foreground/foreground.h"
#include "qm27/xvfb/x_client.h"
#include "qm27/xvfb/xvfb_server.h"

namespace qm27::foreground {
namespace {

using testing::XClient;
using testing::XvfbServer;

class X11ProbeTest : public ::testing::Test {
 protected:
  // Each test gets its own Xvfb server, a probe connected to it, and a second client that plays
  // the window manager by setting root and window properties.
  void SetUp() override {
    ASSERT_TRUE(server_.Running()) << "Xvfb did not start (scripts/setup.sh installs it)";
    probe_ = MakeX11ForegroundProbe(server_.Display().c_str());
    ASSERT_NE(probe_, nullptr);
    desktop_ = std::make_unique<XClient>(server_.Display());
  }

  // The test process is the pid stored on test windows, so its own executable is the path the
  // probe should report.
  static std::string OwnExecutable() { return std::filesystem::read_symlink("/proc/self/exe").string(); }

  // True when a notice arrives on the probe's descriptor within a few seconds.
  bool NoticeArrives() {
    pollfd p{probe_->ChangeNoticeFd(), POLLIN, 0};
    // The timeout is ten seconds; a readable descriptor only means data is waiting on the
    // connection, not that the active window changed.
    return ::poll(&p, 1, 10000) == 1;
  }

  XvfbServer server_;
  std::unique_ptr<IForegroundProbe> probe_;
  std::unique_ptr<XClient> desktop_;
};

TEST_F(X11ProbeTest, NamesTheExecutableOfTheActiveWindowsProcess) {
  const xcb_window_t window = desktop_->NewWindow();
  desktop_->SetPid(window, static_cast<uint32_t>(::getpid()));
  desktop_->Activate(window);
  // Sync ensures the server has processed the other client's requests before the probe asks.
  desktop_->Sync();
  EXPECT_EQ(probe_->ForegroundProgramPath(), OwnExecutable());
}

TEST_F(X11ProbeTest, AnyMissingStepGivesTheUnknownProgram) {
  struct Case {
    const char* name;
    std::function<void(XClient&)> arrange;
  };
  // Each case breaks one link of the chain root, active window, pid, executable.
  const Case cases[] = {
      {"no active window announced", [](XClient&) {}},
      {"active window None", [](XClient& d) { d.Activate(XCB_WINDOW_NONE); }},
      {"window without a pid", [](XClient& d) { d.Activate(d.NewWindow()); }},
      {"window destroyed",
       [](XClient& d) {
         const xcb_window_t w = d.NewWindow();
         d.SetPid(w, static_cast<uint32_t>(::getpid()));
         d.Activate(w);
         d.Destroy(w);
       }},
      {"process gone",
       [](XClient& d) {
         const xcb_window_t w = d.NewWindow();
         d.SetPid(w, 0x3FFFFFFF);  // above any pid the kernel hands out
         d.Activate(w);
       }},
  };
  for (const Case& c : cases) {
    // A fresh server per case keeps properties from one case out of the next, and gives the first
    // case a root window without _NET_ACTIVE_WINDOW.
    XvfbServer server;
    ASSERT_TRUE(server.Running());
    auto probe = MakeX11ForegroundProbe(server.Display().c_str());
    ASSERT_NE(probe, nullptr);
    XClient desktop(server.Display());
    c.arrange(desktop);
    desktop.Sync();
    EXPECT_EQ(probe->ForegroundProgramPath(), kUnknownProgram) << c.name;
  }
}

TEST_F(X11ProbeTest, TellsWhenTheActiveWindowChangesAndOnlyThen) {
  // Nothing is queued yet, so there is nothing to report.
  EXPECT_FALSE(probe_->TakeChangeNotices());

  // A change to another root property wakes the descriptor but must not count as an active-window
  // change.
  desktop_->SetRootProperty("_QM27T_TEST_OTHER", 1);
  desktop_->Sync();
  ASSERT_TRUE(NoticeArrives());
  EXPECT_FALSE(probe_->TakeChangeNotices());

  desktop_->Activate(desktop_->NewWindow());
  desktop_->Sync();
  ASSERT_TRUE(NoticeArrives());
  EXPECT_TRUE(probe_->TakeChangeNotices());
  // The first call drained the queue, so a second call reports nothing.
  EXPECT_FALSE(probe_->TakeChangeNotices());
}

TEST(ForegroundProbe, NoXServerGivesNoX11Probe) {
  // Display names with no server behind them are expected to give null, which lets
  // MakeForegroundProbe fall back.
  EXPECT_EQ(MakeX11ForegroundProbe(":4095"), nullptr);
  EXPECT_EQ(MakeX11ForegroundProbe(""), nullptr);
}

TEST(ForegroundProbe, WithoutABackendTheProgramIsUnknown) {
  EXPECT_EQ(MakeUnknownForegroundProbe()->ForegroundProgramPath(), kUnknownProgram);
  // The fallback has no descriptor to poll.
  EXPECT_EQ(MakeUnknownForegroundProbe()->ChangeNoticeFd(), -1);
}

TEST(ProgramPathOfProcess, ReadsTheExecutableOrSaysUnknown) {
  EXPECT_EQ(ProgramPathOfProcess(::getpid()), std::filesystem::read_symlink("/proc/self/exe").string());
  EXPECT_EQ(ProgramPathOfProcess(0), kUnknownProgram);
  EXPECT_EQ(ProgramPathOfProcess(-1), kUnknownProgram);
  EXPECT_EQ(ProgramPathOfProcess(0x3FFFFFFF), kUnknownProgram);
}

}  // namespace
}  // namespace qm27::foreground
