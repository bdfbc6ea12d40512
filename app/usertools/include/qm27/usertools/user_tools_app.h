// CQM27TUserToolsApp: the program's start and end.
//
// One copy runs per user. A later copy hands its request to the running one
// and ends: with the word "exit" anywhere in its command line (any case) the
// running copy quits, as by the tray's exit command; without it, the running
// copy's window comes forward when its mouse is identified. A first copy
// started with "exit" ends at once. Otherwise the program creates its main
// window (hidden at once with "/s", as autorun starts it) and runs until the
// window is destroyed.
//
// What the application needs of its main window:
//  - the factory creates it without a parent and runs its start-up; it
//    returns null when a fatal start-up failure was already told to the user
//    (the program then ends with exit code 0);
//  - the window's Qt property "IsMyDeivce" is 1 while its mouse is identified;
//  - it handles the command message 0x6001 (exit) by destroying itself, and
//    the program ends when it is destroyed.
#pragma once

#include <QPointer>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "qm27/instance/single_instance.h"

class QApplication;
class QSocketNotifier;

namespace qm27 {

struct AppStartOptions {
  std::string appName;              // the executable's file name without extension
  std::filesystem::path appFolder;  // the executable's folder
  bool hidden = false;              // "/s" on the command line
};
using MainWindowFactory = std::function<QWidget*(const AppStartOptions& options)>;

class CQM27TUserToolsApp {
 public:
  CQM27TUserToolsApp(int& argc, char** argv, MainWindowFactory factory);
  ~CQM27TUserToolsApp();
  CQM27TUserToolsApp(const CQM27TUserToolsApp&) = delete;
  CQM27TUserToolsApp& operator=(const CQM27TUserToolsApp&) = delete;

  // The single-instance check, then Qt and the main window. False when this
  // copy ends here (a copy runs already, the word exit, a fatal start-up).
  bool InitInstance();
  // The message loop, until the main window is destroyed.
  int Run();
  // Drops the single-instance lock; the program's exit code.
  int ExitInstance();

  const std::string& AppName() const { return options_.appName; }
  QWidget* MainWindow() const { return window_; }

 private:
  // A later copy's request, on the GUI thread.
  std::string OnRequest(std::string_view request);
  void ListenForLaterCopies();

  int& argc_;
  char** argv_;
  MainWindowFactory factory_;
  AppStartOptions options_;
  std::unique_ptr<instance::SingleInstance> instance_;
  std::unique_ptr<QApplication> qtApp_;
  QSocketNotifier* notifier_ = nullptr;
  QPointer<QWidget> window_;
};

// InitInstance, Run and ExitInstance: the body of main().
int RunUserTools(int& argc, char** argv, MainWindowFactory factory);

}  // namespace qm27
