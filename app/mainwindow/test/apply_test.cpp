// The apply from the main window against the virtual mouse: what the mouse,
// the slot files and the applied profiles hold after a success and after
// each failure, the debounce, and the progress dialog.
#include <gtest/gtest.h>

#include <QTimer>

#include "image_test_util.h"
#include "mouse_fixture.h"
#include "qm27/controls/bitmap_btn.h"
#include "qm27/mainwindow/progress_dlg.h"
#include "window_harness.h"

namespace qm27 {
namespace {

using test::PageLog;
using test::WindowHarness;

// Commands of an apply whose flash pages are all unchanged: test mode, five
// pages read back four bytes at a time, normal mode; then the state.
constexpr uint64_t kUnchangedImageCommands = 2 + 5 * (kImagePageSize / 4);

// Reads each profile slot's file from the config folder, in slot order, so that whole sets can be
// compared before and after an apply.
std::array<std::vector<uint8_t>, kProfileCount> SlotFiles(const WindowHarness& h) {
  std::array<std::vector<uint8_t>, kProfileCount> files;
  for (int slot = 0; slot < kProfileCount; ++slot)
    files[static_cast<size_t>(slot)] = test::SlotFileBytes(h.ConfigFolder(), slot);
  return files;
}

// Concatenates the serialized records of a profile set so that two sets compare as one byte
// vector.
std::vector<uint8_t> SetBytes(const ProfileSet& set) {
  std::vector<uint8_t> bytes;
  for (const ProfileRecord& record : set) {
    const auto one = test::RecordBytes(record);
    bytes.insert(bytes.end(), one.begin(), one.end());
  }
  return bytes;
}

// Returns the first visible CProgressDlg among the top-level widgets, or null if none is shown.
CProgressDlg* VisibleProgressDialog() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* dialog = qobject_cast<CProgressDlg*>(widget); dialog && dialog->isVisible()) return dialog;
  return nullptr;
}

// The state every apply must end in, successful or not: not applying, window shown, all four main
// buttons enabled, and the last progress dialog closed with its bar at 100.
void ExpectIdleWindow(WindowHarness& h) {
  CQM27TUserToolsDlg& w = h.Window();
  EXPECT_FALSE(w.Applying());
  EXPECT_TRUE(w.isVisible());
  for (MainButton id : {kBtnOk, kBtnCancel, kBtnApply, kBtnDefault}) EXPECT_TRUE(w.Button(id)->isEnabled());
  ASSERT_NE(w.LastProgressDialog(), nullptr);
  EXPECT_TRUE(w.LastProgressDialog()->Closed());
  EXPECT_EQ(w.LastProgressDialog()->Positions().back(), 100);
  // Every hover start on the key page has been matched by a stop.
  EXPECT_EQ(PageLog(PageRole::kKeyDefine).hoverStops, PageLog(PageRole::kKeyDefine).hoverStarts);
}

TEST(MainWindowApply, ProgramsTheMouseSavesTheFilesAndMakesTheProfilesApplied) {
  WindowHarness h;
  ASSERT_EQ(h.Start(), StartupStatus::kRunning);
  CQM27TUserToolsDlg& w = h.Window();
  Profiles& p = w.GetProfiles();
  // A macro of one key press and release, assigned to a button of profile 2, so that the flash
  // image has content to program.
  const uint8_t macro = test::AddMacro(test::PageMacros(), {{0x41, false, 0}, {0x41, true, 30}});
  test::Assign(p.working[2], 3, kMajorMacro, macro);
  p.working[1].currentDpiLevel = 3;
  // Expected results for profile 0's settings: speed 5 → 10, enhanced precision on, double-click
  // 10 → 900 − 700 = 200 ms.
  p.working[0].pointerSpeed.set(5);
  p.working[0].enhancePointerPrecision.set(1);
  p.working[0].doubleClickSpeed.set(10);

  CProgressDlg* seen = nullptr;
  // Fires while the apply is still running inside the click, to catch the dialog while it is
  // shown.
  QTimer::singleShot(150, [&] {
    seen = VisibleProgressDialog();
    if (seen) test::SaveScreenshot(*seen, "progress-dialog");
    test::SaveScreenshot(w, "main-applying");
  });
  h.Click(kBtnApply);

  EXPECT_TRUE(h.Messages().empty());
  EXPECT_TRUE(test::FlashEquals(h.Mouse(), w.Image()));
  EXPECT_EQ(test::StateOf(h.Mouse()), w.State());
  // Profile 1's DPI level reached the mouse's state.
  EXPECT_EQ(h.Mouse().State().dpiSteps[1], 3);
  const auto files = SlotFiles(h);
  for (int slot = 0; slot < kProfileCount; ++slot)
    EXPECT_EQ(files[static_cast<size_t>(slot)], test::RecordBytes(p.working[static_cast<size_t>(slot)]));
  EXPECT_EQ(SetBytes(p.applied), SetBytes(p.working));
  EXPECT_EQ(PageLog(PageRole::kKeyDefine).snapshots, 1);
  // The shown profile's pointer settings reached the desktop.
  EXPECT_EQ(h.Pointer().speed, 10);
  EXPECT_EQ(h.Pointer().acceleration, kEnhancedPrecision);
  EXPECT_EQ(h.Pointer().doubleClickMs, 200);
  // WantedFor yields 3 either for a stored 3 or for an out-of-range line count.
  EXPECT_EQ(h.Pointer().wheelLines, 3);
  // The dialog climbed from 0 in single steps and ended at 100.
  EXPECT_NE(seen, nullptr);
  const std::vector<int>& positions = w.LastProgressDialog()->Positions();
  ASSERT_GE(positions.size(), 2u);
  EXPECT_EQ(positions.front(), 0);
  // Every position between the first and the last is one more than the one before it; the last is
  // the 100 set by Finish.
  for (size_t i = 1; i + 1 < positions.size(); ++i) EXPECT_EQ(positions[i], positions[i - 1] + 1);
  // The step before 100 never passes kProgressLastStep, because Step stops the timer there.
  EXPECT_LE(positions[positions.size() - 2], kProgressLastStep);
  ExpectIdleWindow(h);
}

// Each failure after a first apply that succeeded: its message, and the
// files and applied profiles of the first apply still in place.
struct FailureCase {
  // Becomes the test's name once its spaces are replaced.
  const char* name;
  // Sets up the failure after the first apply has succeeded.
  std::function<void(WindowHarness&)> arrange;
  // The one message the failed apply must show.
  const char* message;
  bool flashUnchanged;  // the mouse still holds the first apply's flash pages
  bool stateUnchanged;  // and its DPI steps
};

// Runs the same body for each FailureCase listed below.
class ApplyFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(ApplyFailure, ShowsItsMessageAndKeepsTheFilesAndAppliedProfiles) {
  const FailureCase& c = GetParam();
  WindowHarness h;
  ASSERT_EQ(h.Start(), StartupStatus::kRunning);
  CQM27TUserToolsDlg& w = h.Window();
  // A first apply that succeeds, giving the files, applied profiles, mouse state and flash pages
  // that the failure must leave in place.
  h.Click(kBtnApply);
  ASSERT_TRUE(h.Messages().empty());
  const auto files = SlotFiles(h);
  const auto applied = SetBytes(w.GetProfiles().applied);
  const vmouse::MouseState mouseState = h.Mouse().State();
  std::vector<std::vector<uint8_t>> flash;
  for (uint8_t page : kImagePageNumbers) flash.push_back(h.Mouse().FlashPage(page));

  c.arrange(h);
  // Moves the harness clock 1000 ms ahead so the second click is not swallowed by the 100 ms
  // debounce.
  h.tick += 1000;
  h.Click(kBtnApply);

  // Exactly one message, the case's own.
  EXPECT_EQ(h.Messages(), std::vector<std::string>{c.message});
  EXPECT_EQ(SlotFiles(h), files);
  EXPECT_EQ(SetBytes(w.GetProfiles().applied), applied);
  // Still 1, so the failed apply took no snapshot of the key page.
  EXPECT_EQ(PageLog(PageRole::kKeyDefine).snapshots, 1);  // the first apply's only
  if (c.stateUnchanged) {
    EXPECT_EQ(h.Mouse().State().dpiSteps, mouseState.dpiSteps);
  }
  if (c.flashUnchanged) {
    for (size_t i = 0; i < kImagePageNumbers.size(); ++i)
      EXPECT_EQ(h.Mouse().FlashPage(kImagePageNumbers[i]), flash[i]);
  }
  ExpectIdleWindow(h);
}

// The four failures, each naming the parts of the mouse it leaves untouched.
INSTANTIATE_TEST_SUITE_P(
    MainWindow, ApplyFailure,
    ::testing::Values(FailureCase{"overflow",
                                  [](WindowHarness& h) {
                                    // 40 presses of 2.5 s: 240 bytes, so a second such macro does not fit.
                                    const uint8_t big = test::AddMacro(
                                        test::PageMacros(), std::vector<test::Ev>(40, {0x41, false, 2500}));
                                    // Both macros on one profile overflow its macro space. The DPI
                                    // change is there too, and the mouse's state must still be
                                    // unchanged.
                                    ProfileRecord& profile = h.Window().GetProfiles().working[2];
                                    test::Assign(profile, 0, kMajorMacro, big);
                                    test::Assign(profile, 1, kMajorMacro, big);
                                    h.Window().GetProfiles().working[1].currentDpiLevel = 2;
                                  },
                                  " 设置配置文件3 存储器空间不够!", true, true},
                      FailureCase{"dropped flash reply",
                                  [](WindowHarness& h) {
                                    // A changed fire speed gives a flash page to write. The reply
                                    // dropped two commands past the current count then breaks the
                                    // flash stage.
                                    h.Window().GetProfiles().working[0].fireSpeed = 65;
                                    h.Mouse().DropReplyAtCommand(h.Mouse().CommandsReceived() + 2);
                                  },
                                  "保存至存储器数据失败！", false, true},
                      FailureCase{"dropped state reply",
                                  [](WindowHarness& h) {
                                    // Only the state changes, so the flash pages are read back and left.
                                    h.Window().GetProfiles().working[1].currentDpiLevel = 2;
                                    // The reply dropped is the one for the command after the
                                    // kUnchangedImageCommands of the read-back; by the constant's
                                    // own comment, that command is the state.
                                    h.Mouse().DropReplyAtCommand(h.Mouse().CommandsReceived() +
                                                                 kUnchangedImageCommands + 1);
                                  },
                                  "保存配置数据失败！", true, false},
                      FailureCase{"pointer settings",
                                  [](WindowHarness& h) {
                                    // Speed 2 maps to 4 for the desktop, and that write is made to
                                    // fail. Neither mouse check applies, because the pointer
                                    // settings come after the mouse has been programmed, as the
                                    // next test shows.
                                    h.Window().GetProfiles().current().pointerSpeed.set(2);
                                    h.Pointer().failWrite = PointerSetting::kSpeed;
                                  },
                                  " 设置鼠标属性失败！", false, false}),
    [](const ::testing::TestParamInfo<FailureCase>& info) {
      // Spaces become underscores so that each name is usable as a test-name suffix.
      std::string name = info.param.name;
      std::replace(name.begin(), name.end(), ' ', '_');
      return name;
    });

// A failed double-click read stops the apply after the mouse has been programmed but before
// anything is saved.
TEST(MainWindowApply, APointerSettingsFailureComesAfterTheMouseIsFullyProgrammed) {
  WindowHarness h;
  ASSERT_EQ(h.Start(), StartupStatus::kRunning);
  CQM27TUserToolsDlg& w = h.Window();
  w.GetProfiles().working[2].currentDpiLevel = 1;
  w.GetProfiles().working[3].fireSpeed = 65;
  // Speed, acceleration and wheel lines sync first; the read of the fourth setting then fails.
  h.Pointer().failRead = PointerSetting::kDoubleClickTime;
  h.Click(kBtnApply);
  EXPECT_EQ(h.Messages(), std::vector<std::string>{" 设置鼠标属性失败！"});
  EXPECT_TRUE(test::FlashEquals(h.Mouse(), w.Image()));
  EXPECT_EQ(h.Mouse().State().dpiSteps[2], 1);
  // No slot file was written, the applied profiles kept their old fire speed, and no snapshot of
  // the key page was taken.
  EXPECT_TRUE(test::SlotFileBytes(h.ConfigFolder(), 0).empty());
  EXPECT_NE(w.GetProfiles().applied[3].fireSpeed, 65);
  EXPECT_EQ(PageLog(PageRole::kKeyDefine).snapshots, 0);
}

TEST(MainWindowApply, TwoRequestsWithin100msRunOnceAndTheFirstAlwaysRuns) {
  WindowHarness h;
  ASSERT_EQ(h.Start(), StartupStatus::kRunning);
  auto commands = [&] { return h.Mouse().CommandsReceived(); };
  // The very first runs although the clock reads less than 100 ms.
  h.tick = 50;
  uint64_t before = commands();
  h.Click(kBtnApply);
  EXPECT_GT(commands(), before);

  before = commands();
  h.Click(kBtnApply);  // the same instant
  // At 149 ms, 99 ms after the run at 50, the click does nothing.
  h.tick += 99;
  h.Click(kBtnApply);
  EXPECT_EQ(commands(), before);

  // At 249 ms, 199 ms after the run and 100 ms after the skipped click, the apply runs whichever
  // click the debounce counts from.
  h.tick += 100;
  h.Click(kBtnApply);
  EXPECT_GT(commands(), before);
  EXPECT_TRUE(h.Messages().empty());
}

TEST(MainWindowApply, OkAppliesThenHides) {
  WindowHarness h;
  ASSERT_EQ(h.Start(), StartupStatus::kRunning);
  h.Window().GetProfiles().working[0].currentDpiLevel = 4;
  // Ok runs the apply, so the mouse gets DPI level 4, and then the window is hidden.
  h.Click(kBtnOk);
  EXPECT_EQ(h.Mouse().State().dpiSteps[0], 4);
  EXPECT_FALSE(h.Window().isVisible());
}

TEST(MainWindowApply, WithoutAMouseNothingHappens) {
  WindowHarness h({.startMouse = false});
  ASSERT_EQ(h.Start(), StartupStatus::kRunning);
  CQM27TUserToolsDlg& w = h.Window();
  w.show();
  const auto applied = SetBytes(w.GetProfiles().applied);
  // Counting the top-level widgets shows that no progress dialog was even created.
  const int topLevels = static_cast<int>(QApplication::topLevelWidgets().size());
  h.Click(kBtnApply);
  EXPECT_TRUE(h.Messages().empty());
  EXPECT_EQ(w.LastProgressDialog(), nullptr);
  EXPECT_EQ(static_cast<int>(QApplication::topLevelWidgets().size()), topLevels);
  EXPECT_TRUE(test::SlotFileBytes(h.ConfigFolder(), 0).empty());
  EXPECT_EQ(SetBytes(w.GetProfiles().applied), applied);
  // The desktop pointer settings were not touched.
  EXPECT_EQ(h.Pointer().writes, 0);
}

TEST(MainWindowApply, AModeChangeDuringTheApplyIsHandledAfterIt) {
  WindowHarness h;
  ASSERT_EQ(h.Start(), StartupStatus::kRunning);
  CQM27TUserToolsDlg& w = h.Window();
  // A page to program makes the apply last long enough for the timers below to fire during it.
  w.GetProfiles().working[0].fireSpeed = 125;  // a page to program
  const auto& binds = PageLog(PageRole::kSensitivity).binds;
  size_t bindsAtPost = 0;
  bool posted = false, heldBack = false;
  // Posts the mode-DPI change 30 ms into the apply, recording how many binds the sensitivity page
  // had at that point.
  QTimer::singleShot(30, [&] {
    if (!w.Applying()) return;
    bindsAtPost = binds.size();
    posted = w.PostMessage(RegisterMessage(kModeDpiChangeMessageName), 0, 0);
  });
  // 100 ms later the apply is still running and the page has not been bound again, so the message
  // is being held back.
  QTimer::singleShot(130, [&] { heldBack = w.Applying() && binds.size() == bindsAtPost; });
  h.Click(kBtnApply);
  ASSERT_TRUE(posted);
  EXPECT_TRUE(heldBack);
  // Handled once the apply is over: the pages are bound again.
  EXPECT_TRUE(test::WaitFor([&] { return binds.size() > bindsAtPost; }));
  EXPECT_TRUE(h.Messages().empty());
}

TEST(MainWindowApply, AnUnplugDuringTheApplyFailsItThenHidesTheWindow) {
  WindowHarness h;
  ASSERT_EQ(h.Start(), StartupStatus::kRunning);
  CQM27TUserToolsDlg& w = h.Window();
  const auto applied = SetBytes(w.GetProfiles().applied);
  // The mouse disappears ten commands into the apply, during the flash stage, so nothing gets
  // saved.
  h.Mouse().UnplugAtCommand(h.Mouse().CommandsReceived() + 10);
  h.Click(kBtnApply);
  EXPECT_EQ(h.Messages(), std::vector<std::string>{"保存至存储器数据失败！"});
  EXPECT_EQ(SetBytes(w.GetProfiles().applied), applied);
  EXPECT_TRUE(test::SlotFileBytes(h.ConfigFolder(), 0).empty());
  // The lost mouse is handled once the apply is over.
  EXPECT_TRUE(test::WaitFor([&] { return !w.isVisible() && !w.IsMyDeivce(); }));
}

TEST(MainWindowApply, WithoutItsSkinFileTheProgressDialogIsMissedButTheApplyGoesOn) {
  WindowHarness h;
  ASSERT_EQ(h.Start(), StartupStatus::kRunning);
  CQM27TUserToolsDlg& w = h.Window();
  // Without Setup.ini the progress dialog cannot load its skin. The apply still programs the mouse
  // and saves slot 2, and shows only the skin-file error.
  std::filesystem::remove(h.AppFolder() / "Setup.ini");
  w.GetProfiles().working[2].currentDpiLevel = 4;
  h.Click(kBtnApply);
  EXPECT_EQ(h.Messages(), std::vector<std::string>{"配置文件错误！"});
  EXPECT_TRUE(test::FlashEquals(h.Mouse(), w.Image()));
  EXPECT_EQ(h.Mouse().State().dpiSteps[2], 4);
  EXPECT_EQ(test::SlotFileBytes(h.ConfigFolder(), 2), test::RecordBytes(w.GetProfiles().working[2]));
  EXPECT_FALSE(w.Applying());
}

}  // namespace
}  // namespace qm27
