/*
 * Shows the main window's tray icon and turns activity on it into window messages. Qt's activation
 * reasons are mapped to mouse messages and posted to the window as the tray callback; the window
 * hands them back to OnCallback. There a left double click sends the show-panel command and a
 * right button press builds a fresh menu. The menu's autorun icon reflects the state read as it
 * opens. Icons come from PNG files in the program's Skin folder. Without a notification area Add
 * fails, and the failure is reported on stderr once per process.
 */
#include "qm27/tray/tray_icon.h"

#include <QCoreApplication>
#include <QCursor>
#include <QSystemTrayIcon>

#include <cstdio>

#include "qm27/lang/language_strings.h"
#include "qm27/qtwin/qtwin.h"
#include "qm27/tray/xp_menu.h"

namespace qm27 {
namespace fs = std::filesystem;
namespace {

using T = CTrayIcon;

// The skin's pictures of the icon identifiers, each drawn at 16 and 32 pixels.
const char* IconBaseName(int iconId) {
  // Unknown identifiers give null, so LoadIconResource returns a null icon for them: 129, for
  // example.
  switch (iconId) {
    case T::kIconApplication: return "tray_app";
    case T::kIconAutorunOn: return "tray_autorun-on";
    case T::kIconAutorunOff: return "tray_autorun-off";
    default: return nullptr;
  }
}

// Reasons with no mapping give 0; the activation handler posts nothing for 0.
LParam MouseMessageOf(QSystemTrayIcon::ActivationReason reason) {
  switch (reason) {
    case QSystemTrayIcon::DoubleClick: return T::kWmLButtonDblClk;
    case QSystemTrayIcon::Context: return T::kWmRButtonDown;
    case QSystemTrayIcon::Trigger: return T::kWmLButtonDown;
    case QSystemTrayIcon::MiddleClick: return T::kWmMButtonDown;
    default: return 0;
  }
}

QString Text(lang::LanguageId id) { return QString::fromStdU16String(lang::LanguageText(id)); }

// The running executable's path from the /proc link; an empty path if the link cannot be read.
fs::path ExecutablePath() {
  std::error_code ec;
  fs::path path = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : path;
}

// When there is no autostart folder, the entry path is empty.
autostart::CAutorun UsersAutorun() {
  const auto folder = autostart::AutostartFolder();
  return autostart::CAutorun(folder ? autostart::EntryPath(*folder) : fs::path(), ExecutablePath());
}

void TellNoTrayOnce() {
  // A function-level static, shared by every CTrayIcon, so the message appears at most once
  // however many icons fail to add.
  static bool told = false;
  if (told) return;
  told = true;
  std::fprintf(stderr,
               "%s: the desktop has no notification area (system tray); the window keeps its taskbar "
               "entry instead\n",
               qPrintable(QCoreApplication::applicationName()));
}

}  // namespace

// Looks for two files per identifier, Skin/<base>_16.png and Skin/<base>_32.png; 135, for example,
// gives Skin/tray_autorun-on_16.png. Missing files are skipped. If neither exists, the icon stays
// null.
QIcon LoadIconResource(const fs::path& appFolder, int iconId) {
  const char* base = IconBaseName(iconId);
  if (!base) return {};
  QIcon icon;
  for (int size : {16, 32}) {
    const fs::path file = appFolder / "Skin" / (std::string(base) + "_" + std::to_string(size) + ".png");
    if (fs::exists(file)) icon.addFile(QString::fromStdString(file.string()), QSize(size, size));
  }
  return icon;
}

CTrayIcon::CTrayIcon(QWidget* window, fs::path appFolder)
    : CTrayIcon(window, std::move(appFolder), UsersAutorun()) {}

// The window is the QObject parent, so the tray object is destroyed together with the window.
CTrayIcon::CTrayIcon(QWidget* window, fs::path appFolder, autostart::CAutorun autorun)
    : QObject(window), window_(window), appFolder_(std::move(appFolder)), autorun_(std::move(autorun)) {}

CTrayIcon::~CTrayIcon() {
  Delete();
  // menu_ is a QPointer, so a menu that has already deleted itself after hiding reads null here
  // and is not deleted twice.
  if (menu_) delete menu_.data();
}

bool CTrayIcon::Add() {
  if (!QSystemTrayIcon::isSystemTrayAvailable()) {
    TellNoTrayOnce();
    return false;
  }
  // The Qt icon is created only once; a later Add just shows it again.
  if (!icon_) {
    icon_ = std::make_unique<QSystemTrayIcon>(LoadIconResource(appFolder_, kIconApplication));
    icon_->setToolTip(QString());
    // Activations are posted to the window rather than handled here. They return through the
    // window's own message handling to OnCallback.
    connect(icon_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
      if (LParam mouse = MouseMessageOf(reason))
        win::PostMessage(window_, kMsgTrayCallback, static_cast<WParam>(kTrayIconId), mouse);
    });
  }
  icon_->show();
  return true;
}

void CTrayIcon::Delete() {
  if (icon_) icon_->hide();
  icon_.reset();
}

bool CTrayIcon::Present() const { return icon_ && icon_->isVisible(); }

// Every other mouse message is ignored: left press, right release, middle press and 0.
void CTrayIcon::OnCallback(LParam mouseMessage) {
  // Sent, not posted, so the window has handled the command before this returns.
  if (mouseMessage == kWmLButtonDblClk)
    win::SendMessage(window_, kWmCommand, win::MakeCommandWParam(kCmdShowMainPanel, 0), 0);
  else if (mouseMessage == kWmRButtonDown)
    OpenTheMenu();
}

void CTrayIcon::OpenTheMenu() {
  // A menu already open is closed first; because Track tied hiding to deleteLater, closing it also
  // schedules its deletion.
  if (menu_) menu_->close();
  // The autorun state is read on every opening, so a change made outside the program shows in the
  // next menu.
  const bool autorunOn = autorun_.IsAutorunOn();
  const fs::path folder = appFolder_;
  // The window is the menu's owner, so the commands chosen are posted to it. The lambda holds its
  // own copy of the folder path.
  auto* menu = new CXPMenu(window_, [folder](int iconId) {
    return LoadIconResource(folder, iconId).pixmap(CXPMenu::kIconSize, CXPMenu::kIconSize);
  });
  using lang::LanguageId;
  menu->AppendItem(kCmdShowMainPanel, Text(LanguageId::ShowMainPanel), kIconApplication, kIconApplication);
  // The autorun item uses the same icon whether selected or not.
  const int autorunIcon = autorunOn ? kIconAutorunOn : kIconAutorunOff;
  menu->AppendItem(kCmdToggleAutorun, Text(LanguageId::EnableAutoRun), autorunIcon, autorunIcon);
  menu->AppendSeparator();
  menu->AppendItem(kCmdExit, Text(LanguageId::Exit), kIconApplication, kIconApplication);
  // Kept only as a QPointer, which clears itself once the menu deletes itself.
  menu_ = menu;
  menu->Track(QCursor::pos());
}

void CTrayIcon::ToggleAutorun() { autorun_.ToggleAutorun(); }

}  // namespace qm27
