// The main window against the virtual mouse: its start-up and the fatal
// cases, the plug, key-status and mode-change events, the slots, tabs and
// buttons, and the profile files.
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>

#include "image_test_util.h"
#include "qm27/controls/bitmap_btn.h"
#include "qm27/profiledialogs/profile_dialogs.h"
#include "qm27/fs/testsupport.h"
#include "window_harness.h"

namespace qm27 {
namespace {

namespace fs = std::filesystem;
using test::PageLog;
using test::WaitFor;
using test::WindowHarness;

size_t IndexOf(const std::vector<std::string>& steps, const std::string& step) {
  return static_cast<size_t>(std::find(steps.begin(), steps.end(), step) - steps.begin());
}

// Copies the profile's sensor block into a vector so EXPECT_EQ can compare it with the bytes read
// back from the mouse's flash.
std::vector<uint8_t> SensorBytes(const ProfileRecord& record) {
  const auto block = SensorBlock(record);
  return {block.begin(), block.end()};
}

// Reads the settings flash page and slices out one profile's sensor block, starting at the offset
// of sensorBlocks plus profile times kSensorBlockSize and spanning kSensorBlockSize bytes; profile
// 2 starts two blocks past the field's offset.
std::vector<uint8_t> MouseSensorBlock(vmouse::VirtualMouse& mouse, int profile) {
  const std::vector<uint8_t> page5 = mouse.FlashPage(kSettingsPageNumber);
  const size_t at = offsetof(SettingsPage, sensorBlocks) + static_cast<size_t>(profile) * kSensorBlockSize;
  return {page5.begin() + static_cast<long>(at), page5.begin() + static_cast<long>(at + kSensorBlockSize)};
}

TEST(MainWindowStartup, ReadsTheMouseWhileTheSkinAndLanguageLoadThenShowsTheIdentifiedMouse) {
  WindowHarness h;
  // Profile and DPI step are chosen on the mouse before Start, so the values checked below can
  // only have come from reading the mouse.
  ASSERT_TRUE(h.Mouse().SelectProfile(2));
  ASSERT_TRUE(h.Mouse().SelectDpiStep(1));
  ASSERT_EQ(h.Start(), StartupStatus::kRunning);
  CQM27TUserToolsDlg& w = h.Window();

  const std::vector<std::string> steps = w.StartupSteps();
  // Only adjacent pairs are compared, which orders the whole chain; the connection thread's own
  // open and read steps may interleave anywhere and are checked separately below.
  const std::vector<std::string> uiOrder = {"icon",     "profiles", "connection:start",  "skin",
                                            "language", "tray",     "connection:joined", "connect",
                                            "refresh",  "identify"};
  for (size_t i = 1; i < uiOrder.size(); ++i)
    EXPECT_LT(IndexOf(steps, uiOrder[i - 1]), IndexOf(steps, uiOrder[i])) << uiOrder[i];
  // The connection thread opened and read the mouse before it was joined.
  EXPECT_GT(IndexOf(steps, "connection:open"), IndexOf(steps, "connection:start"));
  // The read must come before the join, so the mouse is read while the skin and language load
  // rather than after.
  EXPECT_LT(IndexOf(steps, "connection:read"), IndexOf(steps, "connection:joined"));
  // Exactly one tray icon was added during the start.
  EXPECT_EQ(h.TrayAdds(), 1);

  // The mouse's values are in the profiles, which are also the applied ones.
  const Profiles& p = w.GetProfiles();
  // The shown profile and its DPI level are the ones selected on the mouse at the top of the test.
  EXPECT_EQ(w.CurrentProfile(), 2);
  EXPECT_EQ(p.working[2].currentDpiLevel, 1);
  // Each profile's sensor bytes equal the mouse's copy, and applied matches working byte for byte,
  // so a fresh start counts the mouse's state as already applied.
  for (int i = 0; i < kProfileCount; ++i) {
    EXPECT_EQ(SensorBytes(p.working[static_cast<size_t>(i)]), MouseSensorBlock(h.Mouse(), i));
    EXPECT_EQ(test::RecordBytes(p.applied[static_cast<size_t>(i)]),
              test::RecordBytes(p.working[static_cast<size_t>(i)]));
  }
  // Opened watched on this window, identified, shown.
  EXPECT_TRUE(w.Comm().IsOpen());
  // Device notifications are routed to this window.
  EXPECT_EQ(w.Comm().GetNotifyWindow(), static_cast<MessageTarget*>(&w));
  EXPECT_TRUE(w.IsMyDeivce());
  // Identification is also exposed as Qt dynamic properties; the unplug test expects 0 for the
  // first one.
  EXPECT_EQ(w.property("IsMyDeivce").toInt(), 1);
  EXPECT_EQ(w.property("qm27t-usertools").toInt(), 1);
  EXPECT_TRUE(w.isVisible());
  EXPECT_EQ(w.ProductValue(), kMouseProductValue);
  // The pages were bound to the shown profile and the light table.
  const auto& binds = PageLog(PageRole::kSensitivity).binds;
  ASSERT_FALSE(binds.empty());
  EXPECT_EQ(binds.back().profile, &p.working[2]);
  EXPECT_EQ(binds.back().lightTable, &w.Image().settingsPage.lightTable);
  // No message box was raised on a normal start.
  EXPECT_TRUE(h.Messages().empty());
}

TEST(MainWindowStartup, HiddenStartKeepsTheWindowHiddenWithTheMouseIdentified) {
  WindowHarness h;
  // A hidden start still identifies the mouse and adds the tray icon; only showing is skipped.
  ASSERT_EQ(h.Start(/*startHidden=*/true), StartupStatus::kRunning);
  EXPECT_TRUE(h.Window().IsMyDeivce());
  EXPECT_FALSE(h.Window().isVisible());
  EXPECT_EQ(h.TrayAdds(), 1);
}

TEST(MainWindowStartup, MissingConfigurationEndsTheStartWithItsMessages) {
  struct Case {
    const char* name;
    bool skin, language;
    StartupStatus status;
    std::vector<std::string> messages;
  };
  // Each case drops one configuration file; a missing skin file yields two messages and a missing
  // language file one, each with its own status.
  const Case cases[] = {
      {"no Setup.ini", false, true, StartupStatus::kSkinError, {"配置文件错误！", "配置界面文件错误！"}},
      {"no Language.xml", true, false, StartupStatus::kLanguageError, {"配置语言文件错误！"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Designated initializers keep the mouse present and choose which of the two files exists.
    WindowHarness h({.startMouse = true, .skinFile = c.skin, .languageFile = c.language});
    EXPECT_EQ(h.Start(), c.status);
    EXPECT_EQ(h.Messages(), c.messages);
    // No tray icon and no window: the start stopped before the tray step, which the order checked
    // above puts after skin and language.
    EXPECT_EQ(h.TrayAdds(), 0);
    EXPECT_FALSE(h.Window().isVisible());
    // The connection thread was joined; its link is not the window's.
    const auto steps = h.Window().StartupSteps();
    // Absence of "connect" shows as IndexOf returning steps.size(), meaning the window never took
    // over the connection thread's link.
    EXPECT_EQ(IndexOf(steps, "connect"), steps.size());
  }
}

TEST(MainWindowStartup, WithoutAMouseTheWindowStaysHiddenUntilOneArrives) {
  // No virtual mouse exists at start, so there is nothing to identify.
  WindowHarness h({.startMouse = false});
  ASSERT_EQ(h.Start(), StartupStatus::kRunning);
  EXPECT_FALSE(h.Window().isVisible());
  EXPECT_FALSE(h.Window().IsMyDeivce());
  // The tray icon is added even with no mouse, so the program stays reachable.
  EXPECT_EQ(h.TrayAdds(), 1);
  // The profiles are the defaults (no files yet).
  EXPECT_EQ(test::RecordBytes(h.Window().GetProfiles().working[1]),
            test::RecordBytes(test::FactoryProfile(1)));

  // The mouse arrives later; its plug event is handled asynchronously, hence the polling wait for
  // the window to show.
  h.StartMouse();
  ASSERT_TRUE(WaitFor([&] { return h.Window().isVisible(); }));
  EXPECT_TRUE(h.Window().IsMyDeivce());
  EXPECT_TRUE(h.Window().Comm().IsOpen());
}

TEST(MainWindowDevice, UnplugHidesAndPlugRereadsTheFilesAndTheMouseAndShows) {
  WindowHarness h;
  ASSERT_EQ(h.Start(), StartupStatus::kRunning);
  CQM27TUserToolsDlg& w = h.Window();
  ASSERT_TRUE(w.isVisible());

  // An edit that was never applied, then the mouse goes.
  w.GetProfiles().working[0].pointerSpeed.set(9);
  h.Mouse().Unplug();
  ASSERT_TRUE(WaitFor([&] { return !w.isVisible(); }));
  EXPECT_FALSE(w.IsMyDeivce());
  EXPECT_EQ(w.property("IsMyDeivce").toInt(), 0);

  // Meanwhile a slot file changes, and the mouse's own profile changes.
  ProfileRecord fromFile = test::FactoryProfile(1);
  fromFile.wheelScrollLines.set(7);
  // Slot 1's file is rewritten while unplugged; the replug must pick up its wheel value.
  ASSERT_TRUE(WriteRecordFile(SlotFilePath(*EnsureConfigFolder(), 1), fromFile).ok);
  // The mouse changes its active profile while unplugged; CurrentProfile must follow it after the
  // plug.
  ASSERT_TRUE(h.Mouse().SelectProfile(3));

  ASSERT_TRUE(h.Mouse().Plug());
  ASSERT_TRUE(WaitFor([&] { return w.isVisible(); }));
  EXPECT_TRUE(w.IsMyDeivce());
  const Profiles& p = w.GetProfiles();
  EXPECT_EQ(p.working[0].pointerSpeed.get(), 4);  // back to the file (the default)
  EXPECT_EQ(p.working[1].wheelScrollLines.get(), 7);
  EXPECT_EQ(w.CurrentProfile(), 3);
  for (int i = 0; i < kProfileCount; ++i)
    EXPECT_EQ(SensorBytes(p.working[static_cast<size_t>(i)]), MouseSensorBlock(h.Mouse(), i));
  // The reread also refreshes the applied copy to match working.
  EXPECT_EQ(test::RecordBytes(p.applied[1]), test::RecordBytes(p.working[1]));
  // The pages are rebound to the profile the mouse now reports.
  EXPECT_EQ(PageLog(PageRole::kSystem).binds.back().profile, &p.working[3]);
}

TEST(MainWindowDevice, KeyStatusOfAShowDriverButtonShowsTheWindow) {
  WindowHarness h;
  ASSERT_EQ(h.Start(/*startHidden=*/true), StartupStatus::kRunning);
  CQM27TUserToolsDlg& w = h.Window();
  // Key status is matched against the applied profile of the current slot, so the functions are
  // set there rather than in working.
  ProfileRecord& applied = w.GetProfiles().applied[static_cast<size_t>(w.CurrentProfile())];

  // Button 8 down with another function: nothing shows. Button 0 carries
  // "show driver" but is not down.
  applied.buttons[0].major = kMajorShowDriver;
  // 0x0100 sets bit 8, button 8; button 0 carries show driver but its bit is clear.
  h.Mouse().Press(0x0100);
  // A negative result cannot be awaited, so the queue is pumped for a fixed time before checking
  // the window stayed hidden.
  test::Pump(std::chrono::milliseconds(300));
  EXPECT_FALSE(w.isVisible());
  h.Mouse().Release();

  // Now the pressed button itself carries show driver, and the same press shows the window.
  applied.buttons[8].major = kMajorShowDriver;
  h.Mouse().Press(0x0100);
  EXPECT_TRUE(WaitFor([&] { return w.isVisible(); }));
}

TEST(MainWindowDevice, KeyStatusRunsTheProgramAndScrollFunctionsOfTheButtonsDown) {
  WindowHarness h;
  ASSERT_EQ(h.Start(), StartupStatus::kRunning);
  CQM27TUserToolsDlg& w = h.Window();
  ProfileRecord& applied = w.GetProfiles().applied[static_cast<size_t>(w.CurrentProfile())];
  // With speed -5, scroll-left yields -5 and scroll-right yields +5, as the expected scrolls show
  // in button order 3 then 4.
  applied.horizontalScrollSpeed.set(-5);
  applied.buttons[1].major = kMajorRunProgram;
  applied.buttons[1].programPath.set(u"/usr/bin/true");
  applied.buttons[3].major = kMajorScrollLeft;
  applied.buttons[4].major = kMajorScrollRight;
  // Button 6 runs a program but its bit is not in the press, so only button 1's program may run.
  applied.buttons[6].major = kMajorRunProgram;  // not down

  // 0x001A = 0x02 | 0x08 | 0x10, bits 1, 3 and 4.
  h.Mouse().Press(0x001A);  // buttons 1, 3 and 4
  ASSERT_TRUE(WaitFor([&] { return !h.scrolls.empty(); }));
  EXPECT_EQ(h.programsRun, std::vector<std::u16string>{u"/usr/bin/true"});
  EXPECT_EQ(h.scrolls, (std::vector<int>{-5, 5}));
  // ButtonsDown reports one flag per button index, true only for the pressed bits.
  const auto down = w.ButtonsDown();
  for (int i = 0; i < kButtonCount; ++i)
    EXPECT_EQ(down[static_cast<size_t>(i)], i == 1 || i == 3 || i == 4) << i;
}

TEST(MainWindowDevice, ModeChangeFollowsTheMousesProfileDpiStepAndRate) {
  WindowHarness h;
  ASSERT_EQ(h.Start(), StartupStatus::kRunning);
  CQM27TUserToolsDlg& w = h.Window();
  // Unapplied DPI levels of profile 3 give way to what the mouse holds.
  SetDpiLevelValue(w.GetProfiles().working[3], 0, 5);
  const std::vector<uint8_t> mouseBlock = MouseSensorBlock(h.Mouse(), 3);

  // Mode changes arrive as device events, so each selection is followed by a wait for the window
  // to catch up.
  ASSERT_TRUE(h.Mouse().SelectProfile(3));
  ASSERT_TRUE(WaitFor([&] { return w.CurrentProfile() == 3; }));
  ASSERT_TRUE(h.Mouse().SelectDpiStep(2));
  ASSERT_TRUE(WaitFor([&] { return w.GetProfiles().working[3].currentDpiLevel == 2; }));

  const vmouse::MouseState mouse = h.Mouse().State();
  // The window's state keeps DPI step and report rate per profile, indexed by profile number.
  EXPECT_EQ(w.State().dpiSteps[3], 2);
  EXPECT_EQ(w.State().reportRates[3], mouse.reportRates[3]);
  EXPECT_EQ(w.GetProfiles().working[3].reportRate, mouse.reportRates[3]);
  const std::vector<uint8_t> block = SensorBytes(w.GetProfiles().working[3]);
  // The first four bytes of working profile 3 match the mouse's again, discarding the local
  // level-0 edit.
  EXPECT_TRUE(std::equal(block.begin(), block.begin() + 4, mouseBlock.begin()));
  EXPECT_EQ(PageLog(PageRole::kKeyDefine).binds.back().profile, &w.GetProfiles().working[3]);
  // Slot buttons are numbered from 1, so profile 3 checks slot 4.
  EXPECT_EQ(w.Button(kBtnSlot4)->GetCheck(), 1);
  EXPECT_EQ(w.Button(kBtnSlot1)->GetCheck(), 0);
}

TEST(MainWindowButtons, SlotThreeSelectsProfileTwoOnTheMouseAndRebindsThePages) {
  WindowHarness h;
  ASSERT_EQ(h.Start(), StartupStatus::kRunning);
  CQM27TUserToolsDlg& w = h.Window();
  // Counting reports before the click attributes exactly one new report to it.
  const size_t before = h.Comm().Reports().size();
  const int closesBefore = PageLog(PageRole::kKeyDefine).menuCloses;

  h.Click(kBtnSlot3);

  const auto reports = h.Comm().Reports();
  ASSERT_EQ(reports.size(), before + 1);
  // The exact output report sent for slot 3.
  EXPECT_EQ(reports.back(), (std::vector<uint8_t>{0xB3, 0x20, 0x08, 0x02, 0x00, 0x00, 0x00, 0x00}));
  EXPECT_EQ(w.CurrentProfile(), 2);
  EXPECT_EQ(h.Mouse().State().activeProfile, 2);
  EXPECT_EQ(PageLog(PageRole::kLight).binds.back().profile, &w.GetProfiles().working[2]);
  for (int slot = 0; slot < 4; ++slot)
    EXPECT_EQ(w.Button(static_cast<MainButton>(kBtnSlot1 + slot))->GetCheck(), slot == 2 ? 1 : 0);
  // The function menu was closed before the command.
  EXPECT_EQ(PageLog(PageRole::kKeyDefine).menuCloses, closesBefore + 1);
}

TEST(MainWindowButtons, TabsShowTheirPagesAndCheckOnlyThemselves) {
  WindowHarness h;
  ASSERT_EQ(h.Start(), StartupStatus::kRunning);
  CQM27TUserToolsDlg& w = h.Window();
  struct Case {
    MainButton tab;
    std::vector<PageRole> shown;
    const char* shot;
  };
  const Case cases[] = {
      {kBtnLightTab, {PageRole::kLight}, "main-light"},
      {kBtnSensitivityTab, {PageRole::kSensitivity}, "main-sensitivity"},
      {kBtnAdvanceTab, {PageRole::kAdvance, PageRole::kSystem}, "main-advanced"},
      {kBtnKeyDefineTab, {PageRole::kKeyDefine, PageRole::kMousePicture}, "main-keydefine"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shot);
    h.Click(c.tab);
    // Every page role is checked on each tab: visible exactly when listed; the advance and key
    // define tabs each show two pages.
    for (PageRole role : kPageRoles) {
      const bool wanted = std::find(c.shown.begin(), c.shown.end(), role) != c.shown.end();
      EXPECT_EQ(w.FindPage(role)->isVisible(), wanted) << PageSection(role);
    }
    // The tabs act as a radio group: only the clicked one is checked.
    for (MainButton tab : {kBtnLightTab, kBtnSensitivityTab, kBtnAdvanceTab, kBtnKeyDefineTab})
      EXPECT_EQ(w.Button(tab)->GetCheck(), tab == c.tab ? 1 : 0);
    test::SaveScreenshot(w, c.shot);
  }
}

TEST(MainWindowButtons, DefaultResetsOnlyTheShownProfile) {
  WindowHarness h;
  ASSERT_EQ(h.Start(), StartupStatus::kRunning);
  CQM27TUserToolsDlg& w = h.Window();
  // Slot 2 shows profile 1.
  h.Click(kBtnSlot2);
  for (auto& profile : w.GetProfiles().working) profile.doubleClickSpeed.set(9);
  h.Click(kBtnDefault);
  // Default restores 4 in the shown profile only; the others keep the 9 set above.
  EXPECT_EQ(w.GetProfiles().working[1].doubleClickSpeed.get(), 4);
  EXPECT_EQ(w.GetProfiles().working[0].doubleClickSpeed.get(), 9);
  EXPECT_EQ(w.GetProfiles().working[2].doubleClickSpeed.get(), 9);
  // The reset also writes a marker byte into the image; subtracting keptB's offset turns the page
  // offset into an index in keptB.
  EXPECT_EQ(w.Image().settingsPage.keptB[kSettingsPageResetByte - offsetof(SettingsPage, keptB)],
            kSettingsPageResetValue);
}

TEST(MainWindowButtons, CancelHidesAndKeepsTheEdits) {
  WindowHarness h;
  ASSERT_EQ(h.Start(), StartupStatus::kRunning);
  CQM27TUserToolsDlg& w = h.Window();
  w.GetProfiles().working[0].pointerSpeed.set(8);
  // Cancel must send no command to the mouse, so the count is taken before and compared after.
  const uint64_t commands = h.Mouse().CommandsReceived();
  h.Click(kBtnCancel);
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(w.GetProfiles().working[0].pointerSpeed.get(), 8);
  EXPECT_EQ(h.Mouse().CommandsReceived(), commands);
}

// The create and modify buttons open the profile dialogs on the shown slot;
// only OK writes, and only that slot's name and program.
TEST(MainWindowButtons, CreateAndModifyEditTheShownProfilesNameAndProgram) {
  WindowHarness h;
  ASSERT_EQ(h.Start(), StartupStatus::kRunning);
  CQM27TUserToolsDlg& w = h.Window();
  h.Click(kBtnSlot3);
  Profiles& p = w.GetProfiles();
  p.working[2].profileName.set(u"Old");
  // A full copy taken before any dialog, to prove cancelled and unrelated slots are untouched.
  const Profiles before = p;
  // Answers the dialog that comes up with `act`; returns its name box's first text.
  auto answer = [&](MainButton id, const std::function<void(CProfileEditDialog&)>& act) {
    QString shown = "(no dialog)";
    // The timer is scheduled before the click; the modal dialog runs a nested event loop, so it
    // fires while the dialog is the active modal widget. shown stays "(no dialog)" if none
    // appears.
    QTimer::singleShot(0, &w, [&] {
      auto* dialog = qobject_cast<CProfileEditDialog*>(QApplication::activeModalWidget());
      if (!dialog || !dialog->NameEdit()) return;
      shown = dialog->NameEdit()->text();
      act(*dialog);
    });
    h.Click(id);
    // The button is unchecked again once the dialog closes.
    EXPECT_EQ(w.Button(id)->GetCheck(), 0);
    return shown;
  };
  auto type = [](QLineEdit* edit, const QString& text) {
    // Selecting all first makes the typed text replace the current contents.
    edit->selectAll();
    QTest::keyClicks(edit, text);
  };
  // Modify opens with the current name; Cancel discards the typed change.
  EXPECT_EQ(answer(kBtnModifyProfile,
                   [&](CProfileEditDialog& d) {
                     type(d.NameEdit(), "Changed");
                     QTest::mouseClick(d.CancelButton(), Qt::LeftButton, {},
                                       d.CancelButton()->rect().center());
                   }),
            "Old");
  EXPECT_EQ(test::RecordBytes(p.working[2]), test::RecordBytes(before.working[2]));
  // Create opens with an empty name box, and OK writes both name and path into the shown slot.
  EXPECT_EQ(answer(kBtnCreateProfile,
                   [&](CProfileEditDialog& d) {
                     type(d.NameEdit(), "Racing");
                     type(d.PathEdit(), "/usr/games/racer");
                     QTest::mouseClick(d.OkButton(), Qt::LeftButton, {}, d.OkButton()->rect().center());
                   }),
            "");
  EXPECT_EQ(p.working[2].profileName.get(), u"Racing");
  EXPECT_EQ(p.working[2].executionPath.get(), u"/usr/games/racer");
  // Modify now shows the created name; OK with no edits keeps it.
  EXPECT_EQ(answer(kBtnModifyProfile,
                   [&](CProfileEditDialog& d) {
                     QTest::mouseClick(d.OkButton(), Qt::LeftButton, {}, d.OkButton()->rect().center());
                   }),
            "Racing");
  EXPECT_EQ(p.working[2].profileName.get(), u"Racing");
  // Slots other than the shown one are byte-identical to the copy.
  for (int slot : {0, 1, 3})
    EXPECT_EQ(test::RecordBytes(p.working[slot]), test::RecordBytes(before.working[slot])) << slot;
}

TEST(MainWindowFiles, SaveWritesTheShownProfileAndLoadReadsAFileOverIt) {
  WindowHarness h;
  ASSERT_EQ(h.Start(), StartupStatus::kRunning);
  CQM27TUserToolsDlg& w = h.Window();
  // Slot 4 shows profile 3.
  h.Click(kBtnSlot4);
  w.GetProfiles().working[3].fireSpeed = 190;
  const fs::path exported = h.ConfigFolder() / "mine.gmp";
  // The chooser answers with this path instead of asking; openedIn records the folder each dialog
  // was opened in.
  h.Chooser().answer = exported;
  h.Click(kBtnSaveProfile);
  ASSERT_EQ(h.Chooser().openedIn.size(), 1u);
  EXPECT_EQ(h.Chooser().openedIn[0], h.ConfigFolder());
  // The saved file is exactly the record's bytes.
  EXPECT_EQ(qm27::testing::ReadAll(exported), test::RecordBytes(w.GetProfiles().working[3]));

  // A 100-byte file changes only the first 100 bytes of the shown profile.
  const auto before = test::RecordBytes(w.GetProfiles().working[3]);
  // A 100-byte file overwrites only the first 100 bytes of the record; the rest stays as it was.
  std::vector<uint8_t> small(100, 0x5A);
  const fs::path shortFile = h.ConfigFolder() / "short.gmp";
  qm27::testing::WriteRaw(shortFile, small);
  h.Chooser().answer = shortFile;
  const size_t bindsBefore = PageLog(PageRole::kSensitivity).binds.size();
  h.Click(kBtnLoadProfile);
  const auto after = test::RecordBytes(w.GetProfiles().working[3]);
  EXPECT_TRUE(std::equal(small.begin(), small.end(), after.begin()));
  EXPECT_TRUE(std::equal(before.begin() + 100, before.end(), after.begin() + 100));
  // A load rebinds the pages to the changed profile.
  EXPECT_GT(PageLog(PageRole::kSensitivity).binds.size(), bindsBefore);

  // Cancelled dialogs change nothing.
  h.Chooser().answer.reset();
  h.Click(kBtnLoadProfile);
  EXPECT_EQ(test::RecordBytes(w.GetProfiles().working[3]), after);
}

TEST(MainWindowFiles, TheDialogsStartInTheConfigurationFolderWithTheProfileFilter) {
  test::App();
  qm27::testing::TempFolder folder;
  auto chooser = MakeDialogFileChooser();
  for (bool save : {false, true}) {
    SCOPED_TRACE(save ? "save" : "open");
    bool inspected = false;
    // With no context object the timer still fires inside the dialog's nested loop; ASSERT_NE
    // there leaves only the lambda, leaving inspected false for the check below.
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      EXPECT_EQ(dialog->nameFilters(), QStringList{"Vavivi Rozer Profile(*.gmp)"});
      EXPECT_EQ(dialog->defaultSuffix(), "gmp");
      EXPECT_EQ(fs::path(dialog->directory().absolutePath().toStdString()), folder.path());
      EXPECT_EQ(dialog->acceptMode(), save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
      EXPECT_EQ(dialog->fileMode(), save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
      // Overwrite confirmation stays enabled for save dialogs.
      EXPECT_FALSE(dialog->testOption(QFileDialog::DontConfirmOverwrite));
      inspected = true;
      // Rejecting the dialog makes the chooser return no path.
      dialog->reject();
    });
    const auto chosen =
        save ? chooser->ChooseSave(nullptr, folder.path()) : chooser->ChooseOpen(nullptr, folder.path());
    EXPECT_TRUE(inspected);
    EXPECT_FALSE(chosen.has_value());
  }
}

TEST(MainWindowInput, APressOnTheBodyClosesTheMenuAndMovesTheWindow) {
  WindowHarness h;
  ASSERT_EQ(h.Start(), StartupStatus::kRunning);
  CQM27TUserToolsDlg& w = h.Window();
  const int closes = PageLog(PageRole::kKeyDefine).menuCloses;
  const QPoint start = w.pos();
  // The top bar's empty middle.
  const QPoint grab(400, 20);
  // A press on the body closes the function menu once.
  QTest::mousePress(&w, Qt::LeftButton, {}, grab);
  EXPECT_EQ(PageLog(PageRole::kKeyDefine).menuCloses, closes + 1);
  // The move is built by hand with the left button held, and delivered straight to the window.
  QMouseEvent move(QEvent::MouseMove, QPointF(grab + QPoint(30, 15)),
                   QPointF(w.mapToGlobal(grab + QPoint(30, 15))), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(&w, &move);
  QTest::mouseRelease(&w, Qt::LeftButton, {}, grab + QPoint(30, 15));
  // The window moved by exactly the pointer's offset, 30 by 15.
  EXPECT_EQ(w.pos(), start + QPoint(30, 15));
}

TEST(MainWindowInput, LosingActivationClosesTheMenu) {
  WindowHarness h;
  ASSERT_EQ(h.Start(), StartupStatus::kRunning);
  CQM27TUserToolsDlg& w = h.Window();
  // The window is not active, so the activation change below means losing activation.
  ASSERT_FALSE(w.isActiveWindow());
  const int closes = PageLog(PageRole::kKeyDefine).menuCloses;
  QEvent change(QEvent::ActivationChange);
  QApplication::sendEvent(&w, &change);
  EXPECT_EQ(PageLog(PageRole::kKeyDefine).menuCloses, closes + 1);
}

TEST(MainWindowInput, AMenuChoiceGoesToTheKeyDefinePage) {
  WindowHarness h;
  ASSERT_EQ(h.Start(), StartupStatus::kRunning);
  // The choice's wParam and lParam reach the key define page unchanged.
  h.Window().SendMessage(kMsgMenuSubChoice, 3, 7);
  ASSERT_EQ(PageLog(PageRole::kKeyDefine).menuChoices.size(), 1u);
  EXPECT_EQ(PageLog(PageRole::kKeyDefine).menuChoices[0], (std::pair<WParam, LParam>{3, 7}));
}

TEST(MainWindowTray, ShowMainPanelShowsAnIdentifiedMouseAndWarnsWithout) {
  WindowHarness h;
  ASSERT_EQ(h.Start(/*startHidden=*/true), StartupStatus::kRunning);
  CQM27TUserToolsDlg& w = h.Window();
  // The command word packs the command id with a notification code of 0.
  w.SendMessage(kWmCommand, win::MakeCommandWParam(kCmdShowMainPanel, 0), 0);
  EXPECT_TRUE(w.isVisible());
  EXPECT_TRUE(h.Messages().empty());

  h.Mouse().Unplug();
  // Waits until the link is closed so the command sees no identified mouse.
  ASSERT_TRUE(WaitFor([&] { return !w.Comm().IsOpen(); }));
  // Shown by force, so the hide that follows is the command's doing.
  w.show();
  w.SendMessage(kWmCommand, win::MakeCommandWParam(kCmdShowMainPanel, 0), 0);
  EXPECT_FALSE(w.isVisible());
  ASSERT_EQ(h.Messages().size(), 1u);
  // One warning with non-empty text.
  EXPECT_FALSE(h.Messages()[0].empty());
}

TEST(MainWindowTray, CommandsAndTheTrayCallbackReachTheHooks) {
  WindowHarness h;
  ASSERT_EQ(h.Start(), StartupStatus::kRunning);
  CQM27TUserToolsDlg& w = h.Window();
  // The tray callback's lParam is passed to the hooks as it arrives.
  w.SendMessage(kMsgTrayCallback, 128, 0x0203);
  w.SendMessage(kWmCommand, win::MakeCommandWParam(kCmdToggleAutorun, 0), 0);
  EXPECT_EQ(h.trayEvents, std::vector<LParam>{0x0203});
  EXPECT_EQ(h.autorunToggles, 1);
  // Neither earlier message triggered an exit.
  EXPECT_EQ(h.exits, 0);
  w.SendMessage(kWmCommand, win::MakeCommandWParam(kCmdExit, 0), 0);
  EXPECT_EQ(h.exits, 1);

  w.close();  // closing hides; the window lives on
  EXPECT_FALSE(w.isVisible());
  EXPECT_TRUE(w.Comm().IsOpen());
  EXPECT_EQ(h.TrayRemoves(), 0);
  // The tray icon is removed only when the window is destroyed, not when it is closed.
  h.DestroyWindow();
  EXPECT_EQ(h.TrayRemoves(), 1);
}

}  // namespace
}  // namespace qm27
