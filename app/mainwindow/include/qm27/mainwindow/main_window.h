// CQM27TUserToolsDlg: the tool's only top-level window. A skinned, frameless
// window without a taskbar entry that the tray shows and hides; it owns the
// link to the mouse, the device image and state, the working and applied
// profiles, the six pages and its buttons, and runs the apply.
//
// What the application object uses (the rest is for the pages and tests):
//  - construct with MainWindowOptions, then Initialise(): every start-up step
//    in order. A fatal status means its message has been shown; the program
//    then ends with exit code 0.
//  - show()/hide()/ShowMainPanel()/BringToFront(), IsMyDeivce() (also the
//    dynamic property "IsMyDeivce"), SetTaskbarEntry(), RequestApply().
//  - messages: WM_COMMAND with kCmdExit (0x6001), kCmdShowMainPanel (0x6002),
//    kCmdToggleAutorun (0x6003), and the tray callback kMsgTrayCallback
//    (0x0600, the mouse event in lParam); exit, autorun and the tray menu go
//    to the MainWindowHooks.
#pragma once

#include <QDialog>
#include <QString>

class QSocketNotifier;

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "qm27/comm/qm27_usb_comm.h"
#include "qm27/image/device_image.h"
#include "qm27/mainwindow/pointer_settings.h"
#include "qm27/pagehost/page_host.h"
#include "qm27/qtwin/qtwin.h"
#include "qm27/skin/ini_file.h"

namespace qm27 {

namespace hid {
class DeviceWatch;
}
namespace foreground {
class IForegroundProbe;
}
class IButtonActionTarget;
class CBitmapBtn;
class CProgressDlg;

// Fatal start-up messages, shown in a message box with an empty caption.
inline constexpr char kSkinFileErrorMessage[] = "配置文件错误！";
inline constexpr char kSkinLoadErrorMessage[] = "配置界面文件错误！";
inline constexpr char kLanguageLoadErrorMessage[] = "配置语言文件错误！";
inline constexpr char kSkinFileName[] = "Setup.ini";

// Tray menu commands (WM_COMMAND identifiers).
inline constexpr uint16_t kCmdExit = 0x6001;
inline constexpr uint16_t kCmdShowMainPanel = 0x6002;
inline constexpr uint16_t kCmdToggleAutorun = 0x6003;

// The window's own buttons, by command identifier.
enum MainButton : uint16_t {
  kBtnOk = 1001,
  kBtnCancel,
  kBtnApply,
  kBtnDefault,
  kBtnLightTab,
  kBtnSensitivityTab,
  kBtnAdvanceTab,
  kBtnKeyDefineTab,
  kBtnSlot1,
  kBtnSlot2,
  kBtnSlot3,
  kBtnSlot4,
  kBtnCreateProfile,
  kBtnSaveProfile,
  kBtnLoadProfile,
  kBtnModifyProfile,
};
inline constexpr int kMainButtonCount = 16;

enum class MainTab { kLight, kSensitivity, kKeyDefine, kAdvance };

enum class StartupStatus { kRunning, kSkinError, kLanguageError };

// What the application object plugs into the window.
struct MainWindowHooks {
  std::function<void()> addTrayIcon;                 // start-up, after the language file
  std::function<void()> removeTrayIcon;              // when the window goes
  std::function<void(LParam mouseEvent)> trayEvent;  // message 0x0600
  std::function<void()> toggleAutorun;               // command 0x6003
  std::function<void()> exit;                        // command 0x6001
};

// Where profile files are chosen ("Vavivi Rozer Profile(*.gmp)", starting in
// the configuration folder).
class IProfileFileChooser {
 public:
  virtual ~IProfileFileChooser() = default;
  virtual std::optional<std::filesystem::path> ChooseOpen(QWidget* parent,
                                                          const std::filesystem::path& folder) = 0;
  virtual std::optional<std::filesystem::path> ChooseSave(QWidget* parent,
                                                          const std::filesystem::path& folder) = 0;
};
// The Qt file dialogs.
std::unique_ptr<IProfileFileChooser> MakeDialogFileChooser();
// Filter in Qt's form, default suffix and initial name of the profile dialogs.
QString ProfileFileNameFilter();

// One factory per page role; the window's page table.
using PageTable = std::array<PageFactory, kPageRoleCount>;
const PageTable& DefaultPageTable();

struct MainWindowOptions {
  std::filesystem::path appFolder;  // empty: the executable's folder
  bool startHidden = false;         // "/s": the window stays hidden after start-up
  std::string applicationName;      // empty: the executable's name without extension
  MainWindowHooks hooks;
  // Message boxes with an empty caption; empty: modal Qt message boxes.
  std::function<void(QWidget* parent, const QString& text)> showMessage;
  std::shared_ptr<IPointerSystem> pointerSystem;            // empty: the desktop's
  std::shared_ptr<IProfileFileChooser> fileChooser;         // empty: the Qt file dialogs
  std::function<std::unique_ptr<CQM27USBComm>()> makeComm;  // empty: product time-outs
  std::function<uint32_t()> tickCount;                      // milliseconds; empty: a steady clock
  const PageTable* pages = nullptr;                         // empty: DefaultPageTable()
  // What the mouse's buttons with tool-executed functions do (show the
  // window, start a program, scroll sideways); empty: the desktop's, with the
  // window brought to the front.
  std::shared_ptr<IButtonActionTarget> buttonActions;
  // Which program owns the foreground window; empty: this desktop's probe.
  // A factory that gives null turns per-program switching off.
  std::function<std::unique_ptr<foreground::IForegroundProbe>()> makeForegroundProbe;
};

// The timer that repeats sideways scrolling while a scroll button is held
// (and asks for the foreground program where the desktop cannot announce a
// change of it), and its period.
inline constexpr unsigned kTimerScrollAndForeground = 33;
inline constexpr int kScrollRepeatMs = 300;

class CQM27TUserToolsDlg : public win::Window<QDialog>, public IPageHost {
  Q_OBJECT

 public:
  explicit CQM27TUserToolsDlg(MainWindowOptions options = {});
  ~CQM27TUserToolsDlg() override;

  StartupStatus Initialise();

  // 1 while the connected mouse is identified by its product value.
  bool IsMyDeivce() const { return isMyDevice_; }
  // Tray double-click and command 0x6002: shown and activated when the mouse
  // is identified, otherwise hidden with the "OpenDeviceWarning" text.
  void ShowMainPanel();
  // Shown normally, raised and activated (a second copy started while the
  // mouse is identified).
  void BringToFront();
  // A taskbar entry for desktops without a tray (off by default).
  void SetTaskbarEntry(bool on);

  // The window's operations.
  void RefreshPages();
  bool ConnectDevice(MessageTarget* window);
  bool IdentifyDevice();
  void RequestApply();
  void Apply();
  void ShowTab(MainTab tab);
  void SelectSlot(int slot);  // 0-3

  // IPageHost
  QWidget* HostWindow() override { return this; }
  CHostedPage* FindPage(PageRole role) override;
  const ProfileSet& WorkingProfiles() const override { return profiles_.working; }
  void ResetAllProfilesAndRefresh() override;

  // State, for the application object and tests.
  bool ScrollTimerRunning() const { return scrollTimerRunning_; }
  const Profiles& GetProfiles() const { return profiles_; }
  Profiles& GetProfiles() { return profiles_; }
  const DeviceImage& Image() const { return *image_; }
  const DeviceState& State() const { return state_; }
  CQM27USBComm& Comm() { return *comm_; }
  int CurrentProfile() const { return profiles_.currentProfile; }
  CBitmapBtn* Button(MainButton id) const;
  bool Applying() const { return applying_; }
  const std::filesystem::path& AppFolder() const { return appFolder_; }
  const skin::CINIFile& Ini() const { return ini_; }
  uint32_t ProductValue() const { return productValue_; }
  // The start-up steps as they ran ("profiles", "connection:start",
  // "skin", "language", "tray", "connection:joined", ...), for tests.
  std::vector<std::string> StartupSteps() const;
  CProgressDlg* LastProgressDialog() const { return lastProgress_.get(); }
  // The buttons down in the last key-status report.
  // The nine buttons of the last key-status report, button 0 first.
  std::array<bool, kButtonCount> ButtonsDown() const {
    std::array<bool, kButtonCount> down{};
    for (int i = 0; i < kButtonCount; ++i) down[static_cast<size_t>(i)] = (buttonsDownMask_ >> i) & 1u;
    return down;
  }

  MessageResult SendMessage(uint32_t message, WParam wParam, LParam lParam) override;

 protected:
  MessageResult OnMessage(uint32_t message, WParam wParam, LParam lParam) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  class InputBlocker;
  struct ApplyWork;

  void Step(const std::string& name);
  void ShowMessage(const QString& text);
  bool LoadSkin();
  void CreateButtons();
  void CreatePages();
  void ConnectionThread();
  void StartDeviceWatch();
  bool ReadMouse();
  void OnCommand(uint16_t id);
  void OnButton(uint16_t id);
  void OnDeviceChange(WParam wParam, LParam lParam);
  void OnKeyStatus(WParam mask);
  void OnScrollAndForegroundTimer();
  void UpdateScrollAndForegroundTimer();
  void StartForegroundWatch();
  void CheckForegroundProgram();
  void HandleForegroundNotices();
  void OnModeChange();
  void EditProfileNameAndProgram(bool create);
  void ImportProfileFile();
  void ExportProfileFile();
  void CloseKeyDefineMenu();
  void SetButtonsEnabled(bool enabled);
  void Centre();
  void Teardown();
  QRect ProgressScreenRect();
  const MacroStore& MacrosForApply();
  uint32_t Now() const;

  MainWindowOptions options_;
  std::filesystem::path appFolder_;
  std::string applicationName_;
  skin::CINIFile ini_;
  uint32_t productValue_ = 0;
  std::unique_ptr<CQM27USBComm> comm_;
  std::unique_ptr<DeviceImage> image_;
  DeviceState state_;
  Profiles profiles_;
  uint32_t buttonsDownMask_ = 0;
  std::shared_ptr<IButtonActionTarget> buttonActions_;
  std::unique_ptr<foreground::IForegroundProbe> foreground_;
  QSocketNotifier* foregroundNotifier_ = nullptr;
  bool foregroundPolled_ = false;  // the probe cannot announce changes
  bool scrollTimerRunning_ = false;
  std::array<CHostedPage*, kPageRoleCount> pages_{};
  std::array<CBitmapBtn*, kMainButtonCount> buttons_{};
  QPixmap background_;
  std::shared_ptr<IPointerSystem> pointerSystem_;
  std::shared_ptr<IProfileFileChooser> fileChooser_;
  std::unique_ptr<MacroStore> fallbackMacros_;
  std::unique_ptr<hid::DeviceWatch> deviceWatch_;
  std::unique_ptr<CProgressDlg> lastProgress_;
  uint32_t keyStatusMessage_ = 0;
  uint32_t modeChangeMessage_ = 0;
  bool isMyDevice_ = false;
  bool permissionHintShown_ = false;
  bool initialised_ = false;
  bool tornDown_ = false;
  // The debounced request.
  bool applyNeverRun_ = true;
  uint32_t lastApplyTick_ = 0;
  bool applying_ = false;
  // Device messages that came during an apply, handled after it.
  std::vector<std::array<uintptr_t, 3>> deferred_;
  mutable std::mutex stepsLock_;
  std::vector<std::string> steps_;
};

}  // namespace qm27
