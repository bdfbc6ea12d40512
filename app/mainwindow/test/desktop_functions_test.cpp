// The main window on an X desktop (a private Xvfb): the profile of the
// program in front becomes active, and the mouse's tool-executed buttons start
// programs and scroll sideways.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "qm27/buttons/button_catalogue.h"
#include "qm27/foreground/foreground.h"
#include "qm27/fs/testsupport.h"
#include "qm27/xvfb/x_client.h"
#include "qm27/xvfb/xvfb_server.h"
#include "window_harness.h"

extern char** environ;

namespace qm27 {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::WaitFor;
using test::WindowHarness;

// A program that waits, started from a copy of sleep at `path`, so that its
// process shows that path as its executable.
class WaitingProgram {
 public:
  explicit WaitingProgram(const fs::path& path) {
    fs::create_directories(path.parent_path());
    fs::copy_file("/bin/sleep", path);
    const std::string file = path.string();
    const char* argv[] = {file.c_str(), "60", nullptr};
    if (posix_spawn(&pid_, file.c_str(), nullptr, nullptr, const_cast<char**>(argv), environ) != 0) pid_ = -1;
  }
  ~WaitingProgram() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  uint32_t Pid() const { return static_cast<uint32_t>(pid_); }

 private:
  pid_t pid_ = -1;
};

class ForegroundSwitchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.Running()) << "Xvfb did not start (scripts/setup.sh installs it)";
    harness_.adjustOptions = [this](MainWindowOptions& options) {
      const std::string display = server_.Display();
      options.makeForegroundProbe = [display] { return foreground::MakeX11ForegroundProbe(display.c_str()); };
    };
    ASSERT_EQ(harness_.Start(), StartupStatus::kRunning);
    x_ = std::make_unique<testing::XClient>(server_.Display());
  }
  void SetProgramText(int slot, const std::u16string& text) {
    harness_.Window().GetProfiles().applied[static_cast<size_t>(slot)].executionPath.set(text);
  }
  // A window of the program comes to the front.
  void BringForward(const WaitingProgram& program) {
    const xcb_window_t window = x_->NewWindow();
    x_->SetPid(window, program.Pid());
    x_->Activate(window);
  }
  size_t ReportsSent() { return harness_.Comm().Reports().size(); }

  testing::XvfbServer server_;
  WindowHarness harness_;
  std::unique_ptr<testing::XClient> x_;
  testing::TempFolder programs_;
};

TEST_F(ForegroundSwitchTest, TheProfileNamingTheProgramInFrontBecomesActiveOnce) {
  CQM27TUserToolsDlg& w = harness_.Window();
  ASSERT_EQ(w.CurrentProfile(), 0);
  SetProgramText(0, u"ged");      // three characters: never
  SetProgramText(1, u"");         // empty: never
  SetProgramText(2, u"gedit");    // the editor's lower-case file name
  SetProgramText(3, u"editors");  // matches too, but comes later
  WaitingProgram editor(programs_.path() / "Editors" / "GEdit");

  BringForward(editor);
  ASSERT_TRUE(WaitFor([&] { return w.CurrentProfile() == 2; }));
  ASSERT_TRUE(WaitFor([&] { return harness_.Mouse().State().activeProfile == 2; }));

  // Another window of the same program: the profile is already current.
  const size_t sent = ReportsSent();
  BringForward(editor);
  test::Pump(500ms);
  EXPECT_EQ(ReportsSent(), sent);
  EXPECT_EQ(w.CurrentProfile(), 2);
}

TEST_F(ForegroundSwitchTest, NothingSwitchesForUnmatchedOrUnknownProgramsOrWithoutTheMouse) {
  CQM27TUserToolsDlg& w = harness_.Window();
  SetProgramText(1, u"unknown");
  SetProgramText(3, u"krita");
  WaitingProgram other(programs_.path() / "bin" / "inkscape");
  const size_t sent = ReportsSent();

  BringForward(other);            // matches no text
  x_->Activate(x_->NewWindow());  // no process: "<unknown>"
  test::Pump(500ms);
  EXPECT_EQ(w.CurrentProfile(), 0);
  EXPECT_EQ(ReportsSent(), sent);

  harness_.Mouse().Unplug();
  ASSERT_TRUE(WaitFor([&] { return !w.isVisible(); }));
  WaitingProgram krita(programs_.path() / "opt" / "Krita");
  BringForward(krita);
  test::Pump(500ms);
  EXPECT_EQ(w.CurrentProfile(), 0);
}

// Buttons whose functions the tool carries out itself.
class ToolButtonsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.Running()) << "Xvfb did not start";
    // The desktop's own functions: real programs, real clicks on the X server.
    harness_.adjustOptions = [](MainWindowOptions& options) { options.buttonActions = nullptr; };
  }

  ProfileRecord& Applied() {
    CQM27TUserToolsDlg& w = harness_.Window();
    return w.GetProfiles().applied[static_cast<size_t>(w.CurrentProfile())];
  }
  // A script that writes its own process id and what it was started as.
  fs::path Script(const std::string& name) {
    const fs::path path = folder_.path() / name;
    const fs::path record = folder_.path() / (std::to_string(scripts_++) + ".ran");
    std::ofstream(path) << "#!/bin/sh\necho \"$$ $0\" > '" << record.string() << ".part'\n/bin/mv '"
                        << record.string() << ".part' '" << record.string() << "'\n";
    fs::permissions(path, fs::perms::owner_all);
    return path;
  }
  std::string Record(int script) {
    const auto bytes = qm27::testing::ReadAll(folder_.path() / (std::to_string(script) + ".ran"));
    return {bytes.begin(), bytes.end()};
  }

  testing::XvfbServer server_;
  testing::TempFolder folder_;
  WindowHarness harness_;
  int scripts_ = 0;
};

TEST_F(ToolButtonsTest, OneReportStartsEveryHeldProgramButtonsProgramInOrderWithItsPathIntact) {
  ASSERT_EQ(harness_.Start(), StartupStatus::kRunning);
  const fs::path first = Script("first prog 'quoted' ; $(touch pwned) \"x\"");
  const fs::path second = Script("second");
  Applied().buttons[0].major = kMajorRunProgram;
  Applied().buttons[0].programPath.set(first.u16string());
  Applied().buttons[3].major = kMajorRunProgram;
  Applied().buttons[3].programPath.set(second.u16string());

  harness_.Mouse().Press(0b1001);
  ASSERT_TRUE(WaitFor([&] { return !Record(0).empty() && !Record(1).empty(); }, 20s));
  const std::string firstRun = Record(0), secondRun = Record(1);
  EXPECT_EQ(firstRun.substr(firstRun.find(' ') + 1), first.string() + "\n");
  EXPECT_EQ(secondRun.substr(secondRun.find(' ') + 1), second.string() + "\n");
  // Started in button order: the first got the lower process id.
  EXPECT_LT(std::stol(firstRun), std::stol(secondRun));
  EXPECT_FALSE(fs::exists("pwned"));
  EXPECT_FALSE(fs::exists(folder_.path() / "pwned"));
}

TEST_F(ToolButtonsTest, AHeldScrollRightButtonScrollsOnTheReportAndEvery300MsUntilReleased) {
  qm27::testing::ScopedEnv display("DISPLAY", server_.Display().c_str());
  ASSERT_EQ(harness_.Start(), StartupStatus::kRunning);
  testing::XClient x(server_.Display());
  x.NewWindow(320, 240, /*mapAndWatchButtons=*/true);  // under the pointer at 0,0
  Applied().buttons[5].major = kMajorScrollRight;
  Applied().horizontalScrollSpeed.set(-2);  // its size counts, not its sign

  harness_.Mouse().Press(1 << 5);
  ASSERT_TRUE(WaitFor([&] { return harness_.Window().ScrollTimerRunning(); }));
  std::vector<int> presses;
  ASSERT_TRUE(WaitFor([&] {
    for (int b : x.ButtonPresses()) presses.push_back(b);
    return presses.size() >= 8;  // the report's two clicks and three repeats
  }));
  EXPECT_THAT(presses, ::testing::Each(7));

  harness_.Mouse().Release();
  ASSERT_TRUE(WaitFor([&] { return !harness_.Window().ScrollTimerRunning(); }));
  x.ButtonPresses();
  test::Pump(1000ms);
  EXPECT_THAT(x.ButtonPresses(), ::testing::IsEmpty());
}

TEST_F(ToolButtonsTest, TheRepeatStopsWhenTheMouseGoes) {
  qm27::testing::ScopedEnv display("DISPLAY", server_.Display().c_str());
  ASSERT_EQ(harness_.Start(), StartupStatus::kRunning);
  Applied().buttons[2].major = kMajorScrollLeft;
  harness_.Mouse().Press(1 << 2);
  ASSERT_TRUE(WaitFor([&] { return harness_.Window().ScrollTimerRunning(); }));
  harness_.Mouse().Unplug();
  ASSERT_TRUE(WaitFor([&] { return !harness_.Window().ScrollTimerRunning(); }));
  ASSERT_TRUE(harness_.Mouse().Plug());
  ASSERT_TRUE(WaitFor([&] { return harness_.Window().isVisible(); }));
  test::Pump(700ms);
  EXPECT_FALSE(harness_.Window().ScrollTimerRunning());
}

}  // namespace
}  // namespace qm27
