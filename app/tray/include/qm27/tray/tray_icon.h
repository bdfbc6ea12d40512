// The tray icon of the main window and what it does.
//
// The main window adds the icon when it starts and deletes it when it is
// destroyed. Mouse activity on the icon reaches the window as the tray
// callback message (0x0600, icon identifier in wParam, the mouse message in
// lParam); the window hands it back to OnCallback: a left double click shows
// the main panel (the window's command 0x6002), a right button press opens
// the menu. The menu's items send the window the commands 0x6002 (show main
// panel), 0x6003 (switch autorun) and 0x6001 (exit).
//
// A desktop without a notification area cannot show the icon; the window
// then keeps its taskbar entry so the tool can still be reached, and the
// program says so once on stderr.
#pragma once

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <filesystem>
#include <memory>

#include "qm27/autostart/autorun.h"
#include "qm27/msg/message.h"
#include "qm27/tray/xp_menu.h"

class QSystemTrayIcon;

namespace qm27 {

// The icon of an identifier (128 the application, 135 autorun on, 136
// autorun off, see CTrayIcon) from the skin's pictures in the program folder; null when
// the pictures are missing.
QIcon LoadIconResource(const std::filesystem::path& appFolder, int iconId);

class CTrayIcon : public QObject {
  Q_OBJECT

 public:
  // The tray's identifiers and the window commands of its menu.
  static constexpr int kTrayIconId = 128;
  static constexpr int kIconApplication = 128;
  static constexpr int kIconAutorunOn = 135;
  static constexpr int kIconAutorunOff = 136;
  static constexpr uint16_t kCmdExit = 0x6001;
  static constexpr uint16_t kCmdShowMainPanel = 0x6002;
  static constexpr uint16_t kCmdToggleAutorun = 0x6003;
  // The mouse messages the callback carries.
  static constexpr LParam kWmLButtonDown = 0x0201;
  static constexpr LParam kWmLButtonDblClk = 0x0203;
  static constexpr LParam kWmRButtonDown = 0x0204;
  static constexpr LParam kWmRButtonUp = 0x0205;
  static constexpr LParam kWmMButtonDown = 0x0207;

  // `window` is the main window: it receives the callback and the commands.
  // The autorun entry and the executable are those of this user and program
  // unless given.
  CTrayIcon(QWidget* window, std::filesystem::path appFolder);
  CTrayIcon(QWidget* window, std::filesystem::path appFolder, autostart::CAutorun autorun);
  ~CTrayIcon() override;

  // Shows the icon (128, empty tip). False when the desktop has no
  // notification area; the first such failure in the process is told on
  // stderr.
  bool Add();
  void Delete();
  // The icon is shown in a notification area.
  bool Present() const;

  // The tray callback's mouse message, as the window received it.
  void OnCallback(LParam mouseMessage);
  // Command 0x6003.
  void ToggleAutorun();
  bool AutorunRemembered() const { return autorun_.Remembered(); }

  // The menu opened by the last right button press while it is open; null otherwise.
  CXPMenu* OpenMenu() const { return menu_; }

 private:
  void OpenTheMenu();

  QPointer<QWidget> window_;
  std::filesystem::path appFolder_;
  autostart::CAutorun autorun_;
  std::unique_ptr<QSystemTrayIcon> icon_;
  QPointer<CXPMenu> menu_;
};

}  // namespace qm27
