// The application with a stand-in main window, for the start-up tests: the
// window tells what happens to it in a log file ($QM27T_STUB_LOG), is
// identified when $QM27T_STUB_IDENTIFIED is 1 and fails its start-up when
// $QM27T_STUB_FATAL is 1.
#include <QShowEvent>

#include <fstream>

#include "qm27/qtwin/qtwin.h"
#include "qm27/tray/tray_icon.h"
#include "qm27/usertools/user_tools_app.h"

namespace {

void Log(const std::string& line) {
  if (const char* path = std::getenv("QM27T_STUB_LOG"))
    std::ofstream(path, std::ios::app) << line << std::endl;
}

bool EnvIs(const char* name, const char* value) {
  const char* v = std::getenv(name);
  return v && std::string(v) == value;
}

class StubWindow : public qm27::win::Window<QWidget> {
 public:
  explicit StubWindow(const qm27::AppStartOptions& options) : tray_(this, options.appFolder) {
    resize(200, 100);
    setProperty("IsMyDeivce", EnvIs("QM27T_STUB_IDENTIFIED", "1") ? 1 : 0);
    Log(std::string("created hidden=") + (options.hidden ? "1" : "0") + " name=" + options.appName);
    Log(std::string("tray ") + (tray_.Add() ? "1" : "0"));
    if (property("IsMyDeivce").toInt() == 1) show();
  }
  ~StubWindow() override { Log("destroyed"); }

 protected:
  qm27::MessageResult OnMessage(uint32_t message, qm27::WParam wParam, qm27::LParam) override {
    if (message == qm27::kWmCommand && qm27::win::CommandId(wParam) == qm27::CTrayIcon::kCmdExit) {
      Log("exit");
      deleteLater();
    }
    return 0;
  }
  void showEvent(QShowEvent*) override { Log("shown"); }
  void hideEvent(QHideEvent*) override { Log("hidden"); }

 private:
  qm27::CTrayIcon tray_;
};

}  // namespace

int main(int argc, char** argv) {
  return qm27::RunUserTools(argc, argv, [](const qm27::AppStartOptions& options) -> QWidget* {
    if (EnvIs("QM27T_STUB_FATAL", "1")) {
      Log("fatal");
      return nullptr;
    }
    return new StubWindow(options);
  });
}

// The font library keeps its caches until the process ends.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }
