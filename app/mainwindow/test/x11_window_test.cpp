// The main window on a real X server with a window manager, driven like a
// user with xdotool: the tabs switched and Apply pressed by real clicks, the
// virtual mouse's flash checked afterwards, screenshots taken off the screen.
// Skipped where Xvfb or xdotool is missing.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <memory>

#include "mouse_fixture.h"
#include "private_x_server.h"
#include "qm27/buttons/button_catalogue.h"
#include "qm27/controls/bitmap_btn.h"
#include "qm27/funcmenu/bmp_menu.h"
#include "qm27/keydefinepage/key_define_page.h"
#include "qm27/fs/testsupport.h"
#include "qm27/mainwindow/progress_dlg.h"
#include "window_harness.h"

namespace qm27 {
namespace {

bool g_haveDisplay = false;

bool RunXdotool(const QStringList& arguments) {
  QProcess xdotool;
  xdotool.start(QStringLiteral("xdotool"), arguments);
  // The window keeps handling its events (the click) while xdotool runs.
  test::WaitFor([&] { return xdotool.state() == QProcess::NotRunning; });
  return xdotool.exitStatus() == QProcess::NormalExit && xdotool.exitCode() == 0;
}

bool ClickOn(QWidget* widget) {
  const QPoint at = widget->mapToGlobal(widget->rect().center());
  return RunXdotool({"mousemove", "--sync", QString::number(at.x()), QString::number(at.y()), "click", "1"});
}

void SaveScreen(const std::string& name) {
  const char* dir = std::getenv("QM27T_SCREENSHOT_DIR");
  if (!dir || !*dir) return;
  QGuiApplication::primaryScreen()->grabWindow(0).save(
      QString::fromStdString((std::filesystem::path(dir) / (name + ".png")).string()));
}

TEST(MainWindowOnX11, TabsAndApplyByRealClicks) {
  if (!g_haveDisplay) GTEST_SKIP() << "no Xvfb or xdotool";
  ASSERT_EQ(QGuiApplication::platformName(), "xcb");
  test::WindowHarness h;
  ASSERT_EQ(h.Start(), StartupStatus::kRunning);
  CQM27TUserToolsDlg& w = h.Window();
  ASSERT_TRUE(w.IsMyDeivce());
  ASSERT_TRUE(w.isVisible());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w, 15000));

  struct Tab {
    MainButton button;
    PageRole page;
    const char* shot;
  };
  const Tab tabs[] = {{kBtnLightTab, PageRole::kLight, "x11-light"},
                      {kBtnSensitivityTab, PageRole::kSensitivity, "x11-sensitivity"},
                      {kBtnAdvanceTab, PageRole::kSystem, "x11-advanced"},
                      {kBtnKeyDefineTab, PageRole::kMousePicture, "x11-keydefine"}};
  for (const Tab& tab : tabs) {
    SCOPED_TRACE(tab.shot);
    ASSERT_TRUE(ClickOn(w.Button(tab.button)));
    EXPECT_TRUE(test::WaitFor([&] { return w.FindPage(tab.page)->isVisible(); }));
    EXPECT_EQ(w.Button(tab.button)->GetCheck(), 1);
    test::Pump(std::chrono::milliseconds(100));
    SaveScreen(tab.shot);
  }

  w.GetProfiles().working[1].currentDpiLevel = 3;
  w.GetProfiles().working[0].fireSpeed = 65;
  bool progressSeen = false;
  QTimer::singleShot(150, [&] {
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (qobject_cast<CProgressDlg*>(widget) && widget->isVisible()) progressSeen = true;
    SaveScreen("x11-progress");
  });
  ASSERT_TRUE(ClickOn(w.Button(kBtnApply)));
  ASSERT_TRUE(test::WaitFor([&] { return w.LastProgressDialog() && w.LastProgressDialog()->Closed(); }));
  EXPECT_TRUE(progressSeen);
  EXPECT_TRUE(h.Messages().empty());
  EXPECT_TRUE(test::FlashEquals(h.Mouse(), w.Image()));
  EXPECT_EQ(h.Mouse().State().dpiSteps[1], 3);
}

// The function menu on a real window system: opened by clicking a key
// button, its entries and a sub-menu's entry clicked, the choice in the
// mouse's flash after Apply.
TEST(MainWindowOnX11, FunctionMenuByRealClicks) {
  if (!g_haveDisplay) GTEST_SKIP() << "no Xvfb or xdotool";
  test::HarnessSettings settings;
  settings.pages = &test::KeyDefinePageTable();
  test::WindowHarness h(settings);
  ASSERT_EQ(h.Start(), StartupStatus::kRunning);
  CQM27TUserToolsDlg& w = h.Window();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w, 15000));
  auto* page = qobject_cast<CKeyDefineSettingPage*>(w.FindPage(PageRole::kKeyDefine));
  ASSERT_NE(page, nullptr);
  const ProfileRecord& working = w.GetProfiles().working[0];
  auto openMenu = [&](int k) -> CBmpMenu* {
    if (!ClickOn(page->KeyButton(k))) return nullptr;
    test::WaitFor([&] { return page->Menu() && page->Menu()->isVisible(); });
    auto* menu = qobject_cast<CBmpMenu*>(page->Menu());
    return menu && QTest::qWaitForWindowExposed(menu, 5000) ? menu : nullptr;
  };

  CBmpMenu* menu = openMenu(6);
  ASSERT_NE(menu, nullptr);
  ASSERT_TRUE(ClickOn(menu->EntryButton(kMajorOff - 1)));
  EXPECT_TRUE(test::WaitFor([&] { return working.buttons[6].major == kMajorOff; }));
  EXPECT_TRUE(test::WaitFor([&] { return page->Menu() == nullptr; }));

  menu = openMenu(6);
  ASSERT_NE(menu, nullptr);
  // Resting on the media entry opens its sub-menu.
  const QPoint media = menu->EntryButton(kMajorMedia - 1)->mapToGlobal(QPoint(20, 8));
  ASSERT_TRUE(RunXdotool({"mousemove", "--sync", QString::number(media.x()), QString::number(media.y())}));
  ASSERT_TRUE(test::WaitFor([&] { return page->Menu() && menu->OpenSubMenu(); }));
  CSubBmpMenu* sub = menu->OpenSubMenu();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(sub, 5000));
  test::Pump(std::chrono::milliseconds(100));
  SaveScreen("x11-function-menu");
  // Straight across into the sub-menu, then down to its Stop entry.
  const QPoint stop = sub->EntryButton(4)->mapToGlobal(sub->EntryButton(4)->rect().center());
  ASSERT_TRUE(RunXdotool({"mousemove", "--sync", QString::number(stop.x()), QString::number(media.y())}));
  ASSERT_TRUE(ClickOn(sub->EntryButton(4)));
  EXPECT_TRUE(test::WaitFor([&] {
    return working.buttons[6].major == kMajorMedia && working.buttons[6].minor == kMinorMediaStop;
  }));

  ASSERT_TRUE(ClickOn(w.Button(kBtnApply)));
  ASSERT_TRUE(test::WaitFor([&] { return w.LastProgressDialog() && w.LastProgressDialog()->Closed(); }));
  EXPECT_TRUE(h.Messages().empty());
  const std::vector<uint8_t> settingsPage = h.Mouse().FlashPage(kSettingsPageNumber);
  EXPECT_EQ(settingsPage[2 * 6], 0xB7);  // consumer usage 0x00B7: stop
  EXPECT_EQ(settingsPage[2 * 6 + 1], 0x20);
}

}  // namespace
}  // namespace qm27

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  namespace test = qm27::test;
  std::unique_ptr<test::PrivateXServer> server;
  std::unique_ptr<test::ChildProgram> windowManager;
  // The window manager's own files go to a folder of this run.
  qm27::testing::TempFolder wmHome;
  // Listing the tests needs no display.
  const bool tools = !GTEST_FLAG_GET(list_tests) && std::filesystem::exists(test::kXvfbPath) &&
                     !QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty();
  if (tools) {
    server = std::make_unique<test::PrivateXServer>("1280x800x24");
    if (server->WaitReady()) {
      ::setenv("DISPLAY", server->Display().c_str(), 1);
      ::setenv("QT_QPA_PLATFORM", "xcb", 1);
      if (!QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty()) {
        const std::string home = wmHome.path().string();
        windowManager = std::make_unique<test::ChildProgram>(std::vector<std::string>{
            "env", "HOME=" + home, "XDG_CONFIG_HOME=" + home, "XDG_CACHE_HOME=" + home,
            "XDG_DATA_HOME=" + home, "openbox", "--sm-disable"});
      }
      qm27::g_haveDisplay = true;
    }
  }
  test::App();
  const int result = RUN_ALL_TESTS();
  // The application lets go of the display before the server goes.
  delete qApp;
  windowManager.reset();
  server.reset();
  return result;
}
