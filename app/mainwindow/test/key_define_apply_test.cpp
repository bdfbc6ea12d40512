// The key define page inside the main window: functions chosen as the
// function menu reports them, answered in the program's own dialogs, then
// one apply, checked in the virtual mouse's flash and by a button press.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <cstring>
#include <functional>

#include "qm27/assigndialogs/assign_dialogs.h"
#include "qm27/buttons/button_catalogue.h"
#include "qm27/controls/bitmap_btn.h"
#include "qm27/funcmenu/bmp_menu.h"
#include "qm27/keydefinepage/key_define_page.h"
#include "qm27/mousepicturepage/mouse_picture_page.h"
#include "image_test_util.h"
#include "window_harness.h"

namespace qm27 {
namespace {

using test::WindowHarness;

void ClickOn(QWidget* button) {
  ASSERT_NE(button, nullptr);
  QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
  QCoreApplication::sendPostedEvents();
}

class KeyDefineInWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    settings_.pages = &test::KeyDefinePageTable();
    h_ = std::make_unique<WindowHarness>(settings_);
    ASSERT_EQ(h_->Start(), StartupStatus::kRunning);
    page_ = qobject_cast<CKeyDefineSettingPage*>(h_->Window().FindPage(PageRole::kKeyDefine));
    ASSERT_NE(page_, nullptr);
    ASSERT_TRUE(page_->isVisible());
  }

  // Clicks key button k, then the window gets the menu's report of (major,
  // minor); `answer` acts on the dialog the choice opens.
  void Choose(int k, int major, int minor, const std::function<void(CPageDialog&)>& answer = {}) {
    ClickOn(page_->KeyButton(k));
    if (answer) {
      QTimer::singleShot(0, page_, [answer] {
        auto* dialog = qobject_cast<CPageDialog*>(QApplication::activeModalWidget());
        if (!dialog) return ADD_FAILURE() << "no dialog";
        answer(*dialog);
      });
    }
    const auto lParam = static_cast<LParam>((major << 16) | minor);
    h_->Window().SendMessage(kMsgMenuSubChoice, 0, lParam);
  }

  test::HarnessSettings settings_;
  std::unique_ptr<WindowHarness> h_;
  CKeyDefineSettingPage* page_ = nullptr;
};

TEST_F(KeyDefineInWindow, ShortcutDoubleClickAndProgramReachTheMouse) {
  CQM27TUserToolsDlg& w = h_->Window();
  Choose(3, kMajorShortcut, 0, [](CPageDialog& d) {
    auto& shortcut = dynamic_cast<CAssignAShortcutDialg&>(d);
    ClickOn(shortcut.Toggle(ShortcutToggle::kCtrl));
    QTest::keyClick(&shortcut, Qt::Key_S);
    QCoreApplication::sendPostedEvents();
    ClickOn(shortcut.OkButton());
  });
  Choose(4, kMajorLeftDoubleClick, 0);
  Choose(7, kMajorRunProgram, 0, [](CPageDialog& d) {
    auto& program = dynamic_cast<CAssignAProgramToExecutonDialg&>(d);
    program.PathEdit()->selectAll();
    QTest::keyClicks(program.PathEdit(), "/usr/games/racer");
    ClickOn(program.OkButton());
  });
  const ProfileRecord& working = w.GetProfiles().working[0];
  EXPECT_EQ(working.buttons[3].major, kMajorShortcut);
  EXPECT_EQ(working.buttons[3].shortcutModifiers, 0x01);
  EXPECT_EQ(working.buttons[3].shortcutKey, 'S');
  EXPECT_EQ(working.buttons[4].major, kMajorLeftDoubleClick);
  EXPECT_EQ(working.buttons[7].major, kMajorRunProgram);
  EXPECT_EQ(page_->KeyButton(3)->Caption(), "Ctrl+S");
  EXPECT_EQ(page_->KeyButton(7)->Caption(), "racer");
  test::SaveScreenshot(w, "main-key-define-assigned");

  h_->Click(kBtnApply);
  EXPECT_TRUE(h_->Messages().empty());
  const std::vector<uint8_t> settings = h_->Mouse().FlashPage(kSettingsPageNumber);
  const std::vector<uint8_t> sequences = h_->Mouse().FlashPage(0);
  ASSERT_EQ(settings.size(), kImagePageSize);
  // Profile 0's button codes: Ctrl+S, a sequence of eight steps, a program launch.
  EXPECT_EQ(settings[2 * 3], 0x16);  // HID usage of S
  EXPECT_EQ(settings[2 * 3 + 1], 0x01);
  EXPECT_EQ(settings[2 * 4 + 1], 0x88);
  const uint8_t offset = settings[2 * 4];
  ASSERT_LE(offset + 16u, sequences.size());
  EXPECT_TRUE(std::equal(std::begin(kDoubleClickSequence), std::end(kDoubleClickSequence),
                         sequences.begin() + offset));
  EXPECT_EQ(settings[2 * 7], 0xC2);
  EXPECT_EQ(settings[2 * 7 + 1], 0x4A);
  // The untouched buttons keep their factory codes.
  EXPECT_EQ(settings[0], 0x81);
  EXPECT_EQ(settings[1], 0x42);

  // The applied profile launches the program when the mouse reports the button.
  h_->Mouse().Press(1u << 7);
  EXPECT_TRUE(test::WaitFor([&] { return !h_->programsRun.empty(); }));
  h_->Mouse().Release();
  EXPECT_EQ(h_->programsRun, std::vector<std::u16string>{u"/usr/games/racer"});
}

// The function menu opened by a real click, its entries chosen by real
// clicks and hovering, the report passed on by the window to the page.
TEST_F(KeyDefineInWindow, TheMenusChoicesReachThePage) {
  CQM27TUserToolsDlg& w = h_->Window();
  const ProfileRecord& working = w.GetProfiles().working[0];
  auto pump = [] {
    for (int round = 0; round < 4; ++round) QCoreApplication::sendPostedEvents();
  };
  // The menu's entries follow the pointer while the application is active.
  w.activateWindow();
  ASSERT_TRUE(test::WaitFor([] { return QApplication::activeWindow() != nullptr; }));
  ClickOn(page_->KeyButton(6));
  auto* menu = qobject_cast<CBmpMenu*>(page_->Menu());
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(menu->isVisible());
  EXPECT_EQ(menu->EntryCount(), 22);
  EXPECT_EQ(page_->KeyButton(6)->GetCheck(), 1);
  ClickOn(menu->EntryButton(kMajorOff - 1));
  pump();
  EXPECT_EQ(working.buttons[6].major, kMajorOff);
  EXPECT_EQ(page_->Menu(), nullptr);
  EXPECT_EQ(page_->KeyButton(6)->GetCheck(), 0);

  ClickOn(page_->KeyButton(6));
  menu = qobject_cast<CBmpMenu*>(page_->Menu());
  ASSERT_NE(menu, nullptr);
  // The pointer comes to rest on the media entry. Delivered to the entry
  // itself: the test platform would take the main window's activation away
  // for a move routed through a second top-level window.
  QWidget* media = menu->EntryButton(kMajorMedia - 1);
  const QPoint centre = media->rect().center();
  QMouseEvent move(QEvent::MouseMove, centre, media->mapToGlobal(centre), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(media, &move);
  pump();
  ASSERT_NE(page_->Menu(), nullptr);
  ASSERT_NE(menu->OpenSubMenu(), nullptr);
  test::SaveScreenshot(w, "main-key-define-menu");
  if (const char* dir = std::getenv("QM27T_SCREENSHOT_DIR"); dir && *dir) {
    menu->grab().save(QString(dir) + "/function-menu.png");
    menu->OpenSubMenu()->grab().save(QString(dir) + "/function-sub-menu.png");
  }
  ClickOn(menu->OpenSubMenu()->EntryButton(4));
  pump();
  EXPECT_EQ(working.buttons[6].major, kMajorMedia);
  EXPECT_EQ(working.buttons[6].minor, kMinorMediaStop);

  // A command of the window closes an open menu and releases the button.
  ClickOn(page_->KeyButton(2));
  ASSERT_NE(page_->Menu(), nullptr);
  h_->Click(kBtnLightTab);
  EXPECT_EQ(page_->Menu(), nullptr);
  EXPECT_EQ(page_->KeyButton(2)->GetCheck(), 0);
}

TEST_F(KeyDefineInWindow, TheApplyEncodesTheWorkingMacrosAndSnapshotsThem) {
  // The menu's identifier of the new macro: its index + 2.
  const uint8_t minor = test::AddMacro(page_->Macros(), {{0x41, false, 0}, {0x41, true, 30}});
  Choose(5, kMajorMacro, minor);
  EXPECT_EQ(h_->Window().GetProfiles().working[0].buttons[5].macroIndex, minor - kFirstMacroMinor);
  const MacroStore* encoded = page_->WorkingMacros();
  ASSERT_NE(encoded, nullptr);
  EXPECT_EQ(MacroCount(page_->Snapshot()), 0u);
  h_->Click(kBtnApply);
  EXPECT_TRUE(h_->Messages().empty());
  EXPECT_TRUE(page_->TimerRunning(win::kTimerHover));
  EXPECT_EQ(std::memcmp(&page_->Snapshot(), encoded, sizeof(MacroStore)), 0);
  EXPECT_EQ(MacroCount(page_->Snapshot()), 1u);
  // Button 5 now points at a sequence in the mouse.
  const std::vector<uint8_t> settings = h_->Mouse().FlashPage(kSettingsPageNumber);
  EXPECT_EQ(settings[2 * 5 + 1] & kCodeSequence, kCodeSequence);
}

}  // namespace
}  // namespace qm27
