// The main window under test: a program folder holding the default skin and
// language file, a virtual mouse in a temporary device folder, message boxes
// and file dialogs recorded instead of shown, the pointer settings in memory,
// and pages that record what the window asks of them.
#pragma once

#include <QApplication>
#include <QString>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "qm27/comm/qm27_usb_comm.h"
#include "qm27/mainwindow/main_window.h"
#include "qm27/testsupport/temp_device_dir.h"
#include "qm27/vmouse/virtual_mouse.h"

namespace qm27::test {

QApplication& App();

// Runs the GUI thread's events until pred holds or the time is up.
bool WaitFor(const std::function<bool()>& pred, std::chrono::milliseconds timeout = std::chrono::seconds(10));
// Runs the GUI thread's events for a while.
void Pump(std::chrono::milliseconds time);

// A link that keeps every report it writes.
class RecordingComm : public CQM27USBComm {
 public:
  using CQM27USBComm::CQM27USBComm;
  int Write(const uint8_t* data, size_t length, size_t* bytesWritten, int timeoutMs) override;
  std::vector<std::vector<uint8_t>> Reports() const;

 private:
  mutable std::mutex lock_;
  std::vector<std::vector<uint8_t>> reports_;
};

// What the recording pages saw; one per role while the page exists.
struct PageRecord {
  std::vector<PageBinding> binds;
  int menuCloses = 0;
  int hoverStops = 0;
  int hoverStarts = 0;
  int snapshots = 0;
  std::vector<std::pair<WParam, LParam>> menuChoices;
};
// The recording pages' table, and what each recorded (reset by the harness).
const PageTable& RecordingPageTable();
PageRecord& PageLog(PageRole role);
// The store the recording key define page hands to the apply.
MacroStore& PageMacros();

class FakeChooser : public IProfileFileChooser {
 public:
  std::optional<std::filesystem::path> ChooseOpen(QWidget*, const std::filesystem::path& folder) override;
  std::optional<std::filesystem::path> ChooseSave(QWidget*, const std::filesystem::path& folder) override;
  std::optional<std::filesystem::path> answer;  // what the user picks; nullopt = cancel
  std::vector<std::filesystem::path> openedIn;
};

struct HarnessSettings {
  bool startMouse = true;
  bool skinFile = true;
  bool languageFile = true;
  int replyTimeoutMs = 300;  // short, so a dropped reply costs little
};

class WindowHarness {
 public:
  explicit WindowHarness(HarnessSettings settings = {});
  ~WindowHarness();

  // Builds the window and runs its start-up.
  StartupStatus Start(bool startHidden = false);
  CQM27TUserToolsDlg& Window() { return *window_; }
  vmouse::VirtualMouse& Mouse() { return *mouse_; }
  bool HasMouse() const { return mouse_ != nullptr; }
  void StartMouse();
  RecordingComm& Comm() { return *comm_; }
  MemoryPointerSystem& Pointer() { return *pointer_; }
  FakeChooser& Chooser() { return *chooser_; }
  std::filesystem::path AppFolder() const { return appFolder_; }
  std::filesystem::path ConfigFolder() const;
  // Message boxes shown so far, as UTF-8.
  std::vector<std::string> Messages() const { return messages_; }
  int TrayAdds() const { return trayAdds_; }
  // What reached the other hooks.
  std::vector<LParam> trayEvents;
  int autorunToggles = 0;
  std::function<void()> onTrayAdded;
  // The tool-executed button functions the window asked for (options.buttonActions
  // replaces this recording with the desktop's own when set to null in adjustOptions).
  std::vector<std::u16string> programsRun;
  std::vector<int> scrolls;
  int exits = 0;
  void DestroyWindow() { window_.reset(); }
  int TrayRemoves() const { return trayRemoves_; }
  // Changes the window's options before Start builds it.
  std::function<void(MainWindowOptions&)> adjustOptions;
  // The clock the debounce reads.
  uint32_t tick = 1000;
  // Clicks a button of the window with the left mouse button.
  void Click(MainButton id);

 private:
  HarnessSettings settings_;
  testsupport::TempDeviceDir dir_;
  std::filesystem::path appFolder_;
  std::unique_ptr<vmouse::VirtualMouse> mouse_;
  RecordingComm* comm_ = nullptr;
  std::shared_ptr<MemoryPointerSystem> pointer_;
  std::shared_ptr<FakeChooser> chooser_;
  std::vector<std::string> messages_;
  int trayAdds_ = 0;
  int trayRemoves_ = 0;
  std::unique_ptr<CQM27TUserToolsDlg> window_;
};

// Where screenshots go: $QM27T_SCREENSHOT_DIR when set, else nowhere.
void SaveScreenshot(QWidget& widget, const std::string& name);
// The slot file of slot 0-3 as bytes; empty when missing.
std::vector<uint8_t> SlotFileBytes(const std::filesystem::path& configFolder, int slot);
std::vector<uint8_t> RecordBytes(const ProfileRecord& record);

}  // namespace qm27::test
