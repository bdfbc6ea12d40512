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
#include "qm27/xvfb/xvfb_server.h"

namespace qm27::foreground {
namespace {

using testing::XvfbServer;

// A second client that plays the window manager and the applications.
class FakeDesktop {
 public:
  explicit FakeDesktop(const std::string& display) {
    connection_ = xcb_connect(display.c_str(), nullptr);
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    activeWindow_ = Atom("_NET_ACTIVE_WINDOW");
    pid_ = Atom("_NET_WM_PID");
  }
  ~FakeDesktop() { xcb_disconnect(connection_); }

  xcb_window_t NewWindow() {
    const xcb_window_t window = xcb_generate_id(connection_);
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, root_, 0, 0, 10, 10, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    return window;
  }
  void SetPid(xcb_window_t window, uint32_t pid) {
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, pid_, XCB_ATOM_CARDINAL, 32, 1, &pid);
  }
  void Activate(xcb_window_t window) {
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, root_, activeWindow_, XCB_ATOM_WINDOW, 32, 1,
                        &window);
  }
  void SetOtherRootProperty() {
    const uint32_t value = 1;
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, root_, Atom("_QM27T_TEST_OTHER"),
                        XCB_ATOM_CARDINAL, 32, 1, &value);
  }
  void Destroy(xcb_window_t window) { xcb_destroy_window(connection_, window); }
  // Waits until the server has carried out everything sent so far.
  void Sync() {
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
  }

 private:
  xcb_atom_t Atom(const char* name) {
    auto* reply = xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, static_cast<uint16_t>(std::strlen(name)), name),
        nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
  }

  xcb_connection_t* connection_;
  xcb_window_t root_;
  xcb_atom_t activeWindow_;
  xcb_atom_t pid_;
};

class X11ProbeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.Running()) << "Xvfb did not start (scripts/setup.sh installs it)";
    probe_ = MakeX11ForegroundProbe(server_.Display().c_str());
    ASSERT_NE(probe_, nullptr);
    desktop_ = std::make_unique<FakeDesktop>(server_.Display());
  }

  static std::string OwnExecutable() { return std::filesystem::read_symlink("/proc/self/exe").string(); }

  // True when a notice arrives on the probe's descriptor within a few seconds.
  bool NoticeArrives() {
    pollfd p{probe_->ChangeNoticeFd(), POLLIN, 0};
    return ::poll(&p, 1, 10000) == 1;
  }

  XvfbServer server_;
  std::unique_ptr<IForegroundProbe> probe_;
  std::unique_ptr<FakeDesktop> desktop_;
};

TEST_F(X11ProbeTest, NamesTheExecutableOfTheActiveWindowsProcess) {
  const xcb_window_t window = desktop_->NewWindow();
  desktop_->SetPid(window, static_cast<uint32_t>(::getpid()));
  desktop_->Activate(window);
  desktop_->Sync();
  EXPECT_EQ(probe_->ForegroundProgramPath(), OwnExecutable());
}

TEST_F(X11ProbeTest, AnyMissingStepGivesTheUnknownProgram) {
  struct Case {
    const char* name;
    std::function<void(FakeDesktop&)> arrange;
  };
  const Case cases[] = {
      {"no active window announced", [](FakeDesktop&) {}},
      {"active window None", [](FakeDesktop& d) { d.Activate(XCB_WINDOW_NONE); }},
      {"window without a pid", [](FakeDesktop& d) { d.Activate(d.NewWindow()); }},
      {"window destroyed",
       [](FakeDesktop& d) {
         const xcb_window_t w = d.NewWindow();
         d.SetPid(w, static_cast<uint32_t>(::getpid()));
         d.Activate(w);
         d.Destroy(w);
       }},
      {"process gone",
       [](FakeDesktop& d) {
         const xcb_window_t w = d.NewWindow();
         d.SetPid(w, 0x3FFFFFFF);  // above any pid the kernel hands out
         d.Activate(w);
       }},
  };
  for (const Case& c : cases) {
    XvfbServer server;
    ASSERT_TRUE(server.Running());
    auto probe = MakeX11ForegroundProbe(server.Display().c_str());
    ASSERT_NE(probe, nullptr);
    FakeDesktop desktop(server.Display());
    c.arrange(desktop);
    desktop.Sync();
    EXPECT_EQ(probe->ForegroundProgramPath(), kUnknownProgram) << c.name;
  }
}

TEST_F(X11ProbeTest, TellsWhenTheActiveWindowChangesAndOnlyThen) {
  EXPECT_FALSE(probe_->TakeChangeNotices());

  desktop_->SetOtherRootProperty();
  desktop_->Sync();
  ASSERT_TRUE(NoticeArrives());
  EXPECT_FALSE(probe_->TakeChangeNotices());

  desktop_->Activate(desktop_->NewWindow());
  desktop_->Sync();
  ASSERT_TRUE(NoticeArrives());
  EXPECT_TRUE(probe_->TakeChangeNotices());
  EXPECT_FALSE(probe_->TakeChangeNotices());
}

TEST(ForegroundProbe, NoXServerGivesNoX11Probe) {
  EXPECT_EQ(MakeX11ForegroundProbe(":4095"), nullptr);
  EXPECT_EQ(MakeX11ForegroundProbe(""), nullptr);
}

TEST(ForegroundProbe, WithoutABackendTheProgramIsUnknown) {
  EXPECT_EQ(MakeUnknownForegroundProbe()->ForegroundProgramPath(), kUnknownProgram);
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
