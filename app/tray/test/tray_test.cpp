/*
 * Tests the tray icon and its drawn menu under one shared QApplication, which has no notification
 * area when run offscreen. The fixture takes skin icons and language strings from
 * QM27T_RUNTIME_DIR and keeps the autorun entry in a temporary folder. A RecordingWindow plays the
 * main window and records the command identifiers it receives. The tests open the menu through
 * OnCallback and check the following: the items and their sizes, the command each item delivers,
 * the double-click dispatch, the autorun icon against the entry file, the painted pixel colours,
 * and the single stderr message when Add fails.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPainter>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QDir>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <vector>

#include "qm27/fs/testsupport.h"
#include "qm27/lang/language_strings.h"
#include "qm27/qtwin/qtwin.h"
#include "qm27/tray/tray_icon.h"
#include "qm27/tray/xp_menu.h"

namespace qm27 {
namespace {

namespace fs = std::filesystem;
using T = CTrayIcon;
using qm27::testing::TempFolder;

// An unset variable gives an empty path, and the skin and language files are then not found.
fs::path RuntimeDir() { return qEnvironmentVariable("QM27T_RUNTIME_DIR").toStdString(); }

// The application is created once for the whole process and reused by every test; argc and argv
// are static because QApplication keeps referring to them.
QApplication& App() {
  static int argc = 1;
  static char name[] = "qm27t-usertools";
  static char* argv[] = {name, nullptr};
  static auto* app = [] {
    auto* a = new QApplication(argc, argv);
    lang::LoadLanguageStrings(RuntimeDir() / lang::kLanguageFileName);
    return a;
  }();
  return *app;
}

QString Text(lang::LanguageId id) { return QString::fromStdU16String(lang::LanguageText(id)); }

// The main window's side: records the commands it is sent or posted.
class RecordingWindow : public win::Window<QWidget> {
 public:
  std::vector<uint16_t> commands;

 protected:
  // Only command messages are recorded, as the command identifier taken from wParam; every message
  // returns 0.
  MessageResult OnMessage(uint32_t message, WParam wParam, LParam) override {
    if (message == kWmCommand) commands.push_back(win::CommandId(wParam));
    return 0;
  }
};

class Tray : public ::testing::Test {
 protected:
  void TearDown() override {
    // Closing the menu schedules its deletion; processing events lets that deletion run before the
    // fixture's window and tray are destroyed.
    if (tray.OpenMenu()) tray.OpenMenu()->close();
    QCoreApplication::processEvents();
  }

  CXPMenu* OpenMenu() {
    // A right button press through the callback is what builds and opens the menu.
    tray.OnCallback(T::kWmRButtonDown);
    CXPMenu* menu = tray.OpenMenu();
    if (menu) {
      EXPECT_TRUE(QTest::qWaitForWindowExposed(menu));
    }
    return menu;
  }

  // Members are built in this order, so the application exists before the window and the window
  // before the tray that uses it. They are destroyed in reverse, the tray before the window.
  QApplication& app = App();
  TempFolder temp;
  fs::path entry = autostart::EntryPath(temp.path() / "autostart");
  RecordingWindow window;
  // A fixed executable path and an entry inside the temporary folder, so the user's real autostart
  // entry is never read or written.
  CTrayIcon tray{&window, RuntimeDir(), autostart::CAutorun(entry, "/opt/qm27t/qm27t-usertools")};
};

TEST_F(Tray, TheSkinHasTheThreeIcons) {
  for (int id : {T::kIconApplication, T::kIconAutorunOn, T::kIconAutorunOff}) {
    const QIcon icon = LoadIconResource(RuntimeDir(), id);
    EXPECT_FALSE(icon.pixmap(16, 16).isNull()) << id;
  }
  // 129 has no picture name, and the temporary folder has no Skin folder, so both give null icons.
  EXPECT_TRUE(LoadIconResource(RuntimeDir(), 129).isNull());
  EXPECT_TRUE(LoadIconResource(temp.path(), T::kIconApplication).isNull());
}

TEST_F(Tray, RightButtonOpensTheMenuWithItsThreeCommands) {
  CXPMenu* menu = OpenMenu();
  ASSERT_NE(menu, nullptr);
  const QList<QAction*> actions = menu->actions();
  // Three items plus the separator between the autorun item and exit.
  ASSERT_EQ(actions.size(), 4);
  EXPECT_EQ(actions[0]->text(), Text(lang::LanguageId::ShowMainPanel));
  EXPECT_EQ(actions[1]->text(), Text(lang::LanguageId::EnableAutoRun));
  EXPECT_TRUE(actions[2]->isSeparator());
  EXPECT_EQ(actions[3]->text(), Text(lang::LanguageId::Exit));
  EXPECT_FALSE(actions[0]->text().isEmpty());
  EXPECT_EQ(CXPMenu::CommandOf(actions[0]), T::kCmdShowMainPanel);
  EXPECT_EQ(CXPMenu::CommandOf(actions[1]), T::kCmdToggleAutorun);
  EXPECT_EQ(CXPMenu::CommandOf(actions[2]), 0);
  EXPECT_EQ(CXPMenu::CommandOf(actions[3]), T::kCmdExit);
  // Every text fits: the menu is as wide as it must be for the longest one,
  // and never narrower than 100.
  int widest = 0;
  // The style adds an 8-pixel right margin after the text, so each item must be strictly wider
  // than 33 plus the longest text. std::max(99, widest) also requires at least 100.
  for (QAction* item : {actions[0], actions[1], actions[3]})
    widest = std::max(widest, CXPMenu::kTextLeft + menu->fontMetrics().horizontalAdvance(item->text()));
  for (QAction* item : {actions[0], actions[1], actions[3]}) {
    EXPECT_EQ(menu->actionGeometry(item).height(), 22) << item->text().toStdString();
    EXPECT_GT(menu->actionGeometry(item).width(), std::max(99, widest)) << item->text().toStdString();
  }
}

TEST_F(Tray, ItemsWithShortTextsAreOneHundredByTwentyTwo) {
  CXPMenu menu(&window, {});
  // Texts this short give 33 + width + 8 below 100, so every item stays at the minimum 100.
  for (const char* text : {"A", "Bb", "C"}) menu.AppendItem(0x7000, text, 0, 0);
  menu.AppendSeparator();
  menu.popup(QPoint(0, 0));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(menu.actionGeometry(menu.actions()[i]).size(), QSize(100, 22)) << i;
  // The menu is exactly as wide as its items because the style removes the frame and margins.
  EXPECT_EQ(menu.width(), 100);
  menu.close();
}

TEST_F(Tray, ChoosingAnItemSendsItsCommandToTheWindow) {
  // Row 2 is the separator and has no command, so it is skipped.
  for (int row : {0, 1, 3}) {
    CXPMenu* menu = OpenMenu();
    ASSERT_NE(menu, nullptr);
    QAction* item = menu->actions()[row];
    const uint16_t command = static_cast<uint16_t>(CXPMenu::CommandOf(item));
    window.commands.clear();
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    // The command is posted, so QTRY keeps the event loop running until it arrives.
    QTRY_COMPARE(window.commands.size(), size_t{1});
    EXPECT_EQ(window.commands[0], command);
    // The menu deletes itself after hiding, and the tray's QPointer then reads null.
    QTRY_VERIFY(tray.OpenMenu() == nullptr);  // the menu went away with the choice
  }
}

TEST_F(Tray, LeftDoubleClickShowsTheMainPanelAndOtherClicksDoNothing) {
  // 0 is included: like the other unhandled messages, it must neither send a command nor open a
  // menu.
  for (LParam other : {T::kWmLButtonDown, T::kWmRButtonUp, T::kWmMButtonDown, LParam{0}})
    tray.OnCallback(other);
  QCoreApplication::processEvents();
  EXPECT_TRUE(window.commands.empty());
  EXPECT_EQ(tray.OpenMenu(), nullptr);
  tray.OnCallback(T::kWmLButtonDblClk);
  // No event processing is needed before this check because the double click sends the command
  // synchronously.
  EXPECT_EQ(window.commands, std::vector<uint16_t>{T::kCmdShowMainPanel}) << "sent, not posted";
}

TEST_F(Tray, TheAutorunItemShowsTheStateFoundWhenTheMenuOpens) {
  auto iconOf = [](QAction* a) { return a->property("qm27Icon").toInt(); };
  CXPMenu* menu = OpenMenu();
  ASSERT_NE(menu, nullptr);
  // The entry file in the fresh temporary folder does not exist yet, so autorun is off.
  EXPECT_EQ(iconOf(menu->actions()[1]), T::kIconAutorunOff);
  EXPECT_EQ(iconOf(menu->actions()[0]), T::kIconApplication);
  menu->close();

  tray.ToggleAutorun();  // command 0x6003
  EXPECT_TRUE(autostart::IsAutorunOn(entry));
  menu = OpenMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(iconOf(menu->actions()[1]), T::kIconAutorunOn);
  menu->close();

  // Changed behind the program's back: the next menu shows it as found.
  autostart::WriteAutorun(entry, false, "/x");
  menu = OpenMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(iconOf(menu->actions()[1]), T::kIconAutorunOff);
  // After the outside rewrite, the test expects AutorunRemembered to be false.
  EXPECT_FALSE(tray.AutorunRemembered());
}

QColor PixelAt(const QImage& image, int x, int y) { return image.pixelColor(x, y); }

TEST_F(Tray, ItemsAreDrawnWithTheTwoFillsAndTheSelectionOutline) {
  CXPMenu* menu = OpenMenu();
  ASSERT_NE(menu, nullptr);
  menu->setActiveAction(menu->actions()[1]);
  QImage image = menu->grab().toImage();
  ASSERT_GE(image.width(), 100);
  // Item 0, not selected: strip and rest.
  EXPECT_EQ(PixelAt(image, 24, 20), QColor(219, 216, 209));
  EXPECT_EQ(PixelAt(image, 25, 20), QColor(249, 248, 247));
  EXPECT_EQ(PixelAt(image, image.width() - 2, 1), QColor(249, 248, 247));
  // Its icon at (3, 3): not the strip colour in the icon's middle.
  EXPECT_NE(PixelAt(image, 3 + 8, 3 + 8), QColor(219, 216, 209));
  // Item 1, selected: black outline, inside in the selection colour.
  const QRect selected = menu->actionGeometry(menu->actions()[1]);
  // The outline pixels sit on the selected item's own edge rows and columns; (1, top + 20) and
  // (width - 2, top + 1) lie just inside them.
  EXPECT_EQ(PixelAt(image, selected.left(), selected.top() + 10), QColor(Qt::black));
  EXPECT_EQ(PixelAt(image, selected.right(), selected.top() + 10), QColor(Qt::black));
  EXPECT_EQ(PixelAt(image, 50, selected.top()), QColor(Qt::black));
  EXPECT_EQ(PixelAt(image, 50, selected.bottom()), QColor(Qt::black));
  EXPECT_EQ(PixelAt(image, 1, selected.top() + 20), QColor(177, 185, 207));
  EXPECT_EQ(PixelAt(image, image.width() - 2, selected.top() + 1), QColor(177, 185, 207));

  const QString dir = qEnvironmentVariable("QM27T_RUNTIME_DIR") + "/../screenshots";
  QDir().mkpath(dir);
  // The grab is drawn three times larger into the saved sheet so the pixels are easier to inspect.
  QImage sheet(image.width() * 3, image.height() * 3, QImage::Format_RGB32);
  QPainter(&sheet).drawImage(sheet.rect(), image);
  EXPECT_TRUE(sheet.save(dir + "/tray_menu.png"));
}

TEST_F(Tray, WithoutANotificationAreaAddFailsAndSaysSoOnce) {
  ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable()) << "the tests run offscreen";
  ::testing::internal::CaptureStderr();
  // Both the fixture's tray and a second CTrayIcon fail to add, but the once-per-process flag
  // allows only one message.
  EXPECT_FALSE(tray.Add());
  CTrayIcon other(&window, RuntimeDir());
  EXPECT_FALSE(other.Add());
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(tray.Present());
  // Only this test adds an icon, so the first Add of the process is here.
  const auto first = said.find("no notification area");
  ASSERT_NE(first, std::string::npos) << said;
  // Searching again from just past the first match checks that the phrase appears only once.
  EXPECT_EQ(said.find("notification area", first + 5), std::string::npos) << said;
  // rfind from position 0 returning 0 tests that the output starts with the application name and a
  // colon.
  EXPECT_EQ(said.rfind("qm27t-usertools: ", 0), 0u) << said;
}

}  // namespace
}  // namespace qm27

// The font library keeps its caches until the process ends.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }
