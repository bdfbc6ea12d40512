// qm27t-usertools: the desktop tool. One copy per user lives in the
// notification area; see CQM27TUserToolsApp for the words "exit" and "/s".
//
// QM27T_DEMO_SCREENSHOT=FILE runs the tool once, as the README's run command
// does without a display: after the start-up it presses Apply, saves a
// picture of the main window to FILE, prints each message the window would
// have shown on stderr, and exits.
#include <QApplication>
#include <QPointer>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "qm27/controls/bitmap_btn.h"
#include "qm27/mainwindow/main_window.h"
#include "qm27/tray/tray_icon.h"
#include "qm27/usertools/user_tools_app.h"

namespace qm27 {
namespace {

// The tray belongs to the window (the window adds and removes it); the hooks
// reach it once both exist.
struct WindowParts {
  QPointer<CQM27TUserToolsDlg> window;
  QPointer<CTrayIcon> tray;
};

void PrintMessage(const QString& text) { std::fprintf(stderr, "message: %s\n", qPrintable(text)); }

// The demo run: Apply as a click on the window's button would, then the
// picture and the exit.
void ScheduleDemoApply(CQM27TUserToolsDlg* window, const QString& screenshot) {
  QTimer::singleShot(0, window, [window, screenshot] {
    if (!window->IsMyDeivce()) std::fprintf(stderr, "demo: no identified mouse\n");
    if (CBitmapBtn* apply = window->Button(kBtnApply)) apply->click();
    while (window->Applying()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    std::fprintf(stderr, "demo: apply finished\n");
    if (window->grab().save(screenshot))
      std::fprintf(stderr, "demo: screenshot of the main window in %s\n", qPrintable(screenshot));
    else
      std::fprintf(stderr, "demo: cannot write %s\n", qPrintable(screenshot));
    win::PostMessage(window, kWmCommand, win::MakeCommandWParam(kCmdExit, 0), 0);
  });
}

QWidget* CreateMainWindow(const AppStartOptions& start) {
  auto parts = std::make_shared<WindowParts>();
  const QString demoScreenshot = qEnvironmentVariable("QM27T_DEMO_SCREENSHOT");

  MainWindowOptions options;
  options.appFolder = start.appFolder;
  options.applicationName = start.appName;
  options.startHidden = start.hidden;
  options.hooks.addTrayIcon = [parts] {
    // Without a notification area the window keeps a taskbar entry.
    if (parts->tray && !parts->tray->Add() && parts->window) parts->window->SetTaskbarEntry(true);
  };
  options.hooks.removeTrayIcon = [parts] {
    if (parts->tray) parts->tray->Delete();
  };
  options.hooks.trayEvent = [parts](LParam mouse) {
    if (parts->tray) parts->tray->OnCallback(mouse);
  };
  options.hooks.toggleAutorun = [parts] {
    if (parts->tray) parts->tray->ToggleAutorun();
  };
  options.hooks.exit = [parts] {
    if (parts->window) parts->window->deleteLater();
  };
  if (!demoScreenshot.isEmpty())
    options.showMessage = [](QWidget*, const QString& text) { PrintMessage(text); };

  auto* window = new CQM27TUserToolsDlg(std::move(options));
  parts->window = window;
  parts->tray = new CTrayIcon(window, start.appFolder);
  if (window->Initialise() != StartupStatus::kRunning) {
    delete window;
    return nullptr;
  }
  // The start-up turns the taskbar entry off; it stays on without a tray.
  if (!parts->tray->Present()) window->SetTaskbarEntry(true);
  if (!demoScreenshot.isEmpty()) ScheduleDemoApply(window, demoScreenshot);
  return window;
}

}  // namespace
}  // namespace qm27

int main(int argc, char** argv) { return qm27::RunUserTools(argc, argv, qm27::CreateMainWindow); }
