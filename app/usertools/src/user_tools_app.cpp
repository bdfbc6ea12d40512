#include "qm27/usertools/user_tools_app.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <malloc.h>

#include <cstdio>

#include "qm27/msg/message.h"
#include "qm27/qtwin/qtwin.h"

namespace qm27 {
namespace fs = std::filesystem;
namespace {

constexpr uint16_t kCmdExit = 0x6001;
constexpr char kIdentifiedProperty[] = "IsMyDeivce";

fs::path ExecutablePath(const char* argv0) {
  std::error_code ec;
  fs::path path = fs::read_symlink("/proc/self/exe", ec);
  if (ec) path = fs::absolute(argv0 ? argv0 : "", ec);
  return path;
}

void BringForward(QWidget* window) {
  if (window->isMinimized()) window->showNormal();
  window->showNormal();
  window->raise();
  window->activateWindow();
  // The window's open dialog, if it has one, comes along in front of it.
  if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != window) {
    modal->raise();
    modal->activateWindow();
  }
}

// The tool spends most of its life hidden in the tray. The start-up (skin
// decoding, the mouse read) and each showing of the window free more heap
// than they keep, and glibc holds on to freed memory; giving it back when
// the window goes out of sight keeps the resident size of the hidden tool
// small.
class HeapTrimmer : public QObject {
 public:
  explicit HeapTrimmer(QObject* parent) : QObject(parent) {
    timer_.setSingleShot(true);
    timer_.setInterval(kSettleMs);
    connect(&timer_, &QTimer::timeout, [] { malloc_trim(0); });
  }
  void Soon() { timer_.start(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Hide) Soon();
    return QObject::eventFilter(watched, event);
  }

 private:
  static constexpr int kSettleMs = 1000;  // objects deleted later are gone by then
  QTimer timer_;
};

}  // namespace

CQM27TUserToolsApp::CQM27TUserToolsApp(int& argc, char** argv, MainWindowFactory factory)
    : argc_(argc), argv_(argv), factory_(std::move(factory)) {
  const fs::path executable = ExecutablePath(argc > 0 ? argv[0] : nullptr);
  options_.appName = executable.stem().string();
  options_.appFolder = executable.parent_path();
}

CQM27TUserToolsApp::~CQM27TUserToolsApp() {
  delete window_.data();
  ExitInstance();
}

bool CQM27TUserToolsApp::InitInstance() {
  const instance::CommandWords words =
      instance::ParseCommandWords(instance::JoinArguments(argc_, const_cast<const char* const*>(argv_)));
  options_.hidden = words.hidden;

  std::string error;
  if (auto folder = instance::RuntimeFolder(options_.appName, &error)) {
    instance_ = std::make_unique<instance::SingleInstance>(options_.appName, *folder);
    const auto request = words.exit ? instance::kRequestExit : instance::kRequestShow;
    switch (instance_->Start(request)) {
      case instance::SingleInstance::Role::kFirst: break;
      case instance::SingleInstance::Role::kSecond: return false;
      case instance::SingleInstance::Role::kLost:
        std::fprintf(stderr, "%s: %s\n", options_.appName.c_str(), instance_->Error().c_str());
        return false;
      case instance::SingleInstance::Role::kFailed:
        std::fprintf(stderr, "%s: no single-instance lock (%s); starting anyway\n", options_.appName.c_str(),
                     instance_->Error().c_str());
        instance_.reset();
        break;
    }
  } else {
    std::fprintf(stderr, "%s: no runtime folder for the single-instance lock (%s); starting anyway\n",
                 options_.appName.c_str(), error.c_str());
  }
  // The first copy, told to quit: nothing runs that could quit.
  if (words.exit) return false;

  qtApp_ = std::make_unique<QApplication>(argc_, argv_);
  QApplication::setApplicationName(QString::fromStdString(options_.appName));
  // The window hides to the tray; only its destruction ends the program.
  QApplication::setQuitOnLastWindowClosed(false);
  ListenForLaterCopies();

  QWidget* window = factory_(options_);
  if (!window) return false;
  window_ = window;
  if (options_.hidden) window->hide();
  auto* trimmer = new HeapTrimmer(window);
  window->installEventFilter(trimmer);
  trimmer->Soon();  // after the start-up
  QObject::connect(window, &QObject::destroyed, qtApp_.get(), [] { QCoreApplication::quit(); });
  return true;
}

void CQM27TUserToolsApp::ListenForLaterCopies() {
  if (!instance_ || instance_->ListenFd() < 0) return;
  notifier_ = new QSocketNotifier(instance_->ListenFd(), QSocketNotifier::Read, qtApp_.get());
  QObject::connect(notifier_, &QSocketNotifier::activated, qtApp_.get(), [this] {
    instance_->ServePending([this](std::string_view request) { return OnRequest(request); });
  });
}

std::string CQM27TUserToolsApp::OnRequest(std::string_view request) {
  if (!window_) return std::string(instance::kAnswerIgnored);
  if (request == instance::kRequestExit) {
    win::SendMessage(window_, kWmCommand, win::MakeCommandWParam(kCmdExit, 0), 0);
    return std::string(instance::kAnswerDone);
  }
  if (request == instance::kRequestShow && window_->property(kIdentifiedProperty).toInt() == 1) {
    BringForward(window_);
    return std::string(instance::kAnswerDone);
  }
  return std::string(instance::kAnswerIgnored);
}

int CQM27TUserToolsApp::Run() { return qtApp_ ? QApplication::exec() : 0; }

int CQM27TUserToolsApp::ExitInstance() {
  delete notifier_;
  notifier_ = nullptr;
  if (instance_) instance_->Release();
  return 0;
}

int RunUserTools(int& argc, char** argv, MainWindowFactory factory) {
  CQM27TUserToolsApp app(argc, argv, std::move(factory));
  if (app.InitInstance()) app.Run();
  return app.ExitInstance();
}

}  // namespace qm27
