// The two dialogs that ask for what a button function needs beyond the
// menu choice: the shortcut dialog (a key and its modifiers) and the program
// dialog (the program a button starts).
//
// For the key define page the short way is AssignShortcut / AssignProgram:
//
//   ButtonAssignment& b = buttons[current];
//   if (AssignShortcut(ini, b, page)) { b.major = kMajorShortcut; b.minor = m; }
//   if (AssignProgram(ini, b, page))  { b.major = kMajorRunProgram; b.minor = m; }
//
// Each runs its dialog modally and returns true on OK, having written only
// the fields it owns (shortcutModifiers and shortcutKey, or programPath);
// on Cancel the record is untouched. Setting major and minor stays with the
// caller.
#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "qm27/assigndialogs/profile_dlg.h"
#include "qm27/buttons/button_catalogue.h"
#include "qm27/keycapture/key_capture_library.h"

class QLineEdit;

namespace qm27 {

// Opens the shortcut dialog with the button's shortcut; on OK writes the new
// modifiers and key into it. Returns whether the user pressed OK.
bool AssignShortcut(const skin::CINIFile& ini, ButtonAssignment& button, QWidget* owner);
// Opens the program dialog with the button's program; on OK copies the path
// (at most 259 characters) into programPath. Returns whether the user
// pressed OK.
bool AssignProgram(const skin::CINIFile& ini, ButtonAssignment& button, QWidget* owner);

// A shortcut as the key define page captions it: "Shift+", "Ctrl+", "Alt+"
// and "Win+" for the modifiers set (none when bit 7 says the key goes
// without them), then the key's name unless the key is 0xFF.
QString ShortcutCaption(uint8_t modifiers, uint8_t key);

// The five toggles of the shortcut dialog, each showing one bit of the
// modifiers byte.
enum class ShortcutToggle { kNoModifiers, kCtrl, kShift, kAlt, kWin };
inline constexpr int kShortcutToggleCount = 5;
// The modifier bit a toggle flips.
uint8_t ShortcutToggleBit(ShortcutToggle toggle);

class CAssignAShortcutDialg : public CProfileDlg {
  Q_OBJECT

 public:
  // modifiers and key: the button's two shortcut bytes, written back on OK only.
  CAssignAShortcutDialg(const skin::CINIFile& ini, uint8_t& modifiers, uint8_t& key, QWidget* owner);
  ~CAssignAShortcutDialg() override;

  uint8_t WorkingModifiers() const { return workingModifiers_; }
  uint8_t WorkingKey() const { return workingKey_; }
  // Whether keys come through the capture library (it loaded).
  bool KeyCaptureAvailable() const { return capture_.Loaded(); }

  CBitmapBtn* Toggle(ShortcutToggle toggle) const { return toggles_[static_cast<size_t>(toggle)]; }
  QLineEdit* KeyEdit() const { return keyEdit_; }

  // Nothing but OK and Cancel ends the dialog (a dialog whose skin did not
  // load, and so has neither, closes as any other).
  void reject() override;
  // Ending the dialog ends the key capture.
  void done(int result) override;

 protected:
  bool LoadSkin() override;
  bool UpdateData() override;
  MessageResult OnMessage(uint32_t message, WParam wParam, LParam lParam) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void ShowToggles();
  void ShowKey();
  void StopCapture();

  uint8_t& modifiers_;
  uint8_t& key_;
  uint8_t workingModifiers_ = 0;
  uint8_t workingKey_ = kNoShortcutKey;
  KeyCaptureLibrary capture_;
  bool captureOn_ = false;
  std::array<CBitmapBtn*, kShortcutToggleCount> toggles_{};
  QLineEdit* keyEdit_ = nullptr;
};

// Longest program path the dialog takes (the record's field holds one more
// unit for its terminator).
inline constexpr int kProgramPathMaxLength = static_cast<int>(kProgramPathUnits) - 1;
// The browse dialog's filter: any file the user may run.
inline constexpr char kProgramFilter[] = "executable files(*)";

class CAssignAProgramToExecutonDialg : public CProfileDlg {
  Q_OBJECT

 public:
  CAssignAProgramToExecutonDialg(const skin::CINIFile& ini, const QString& path, QWidget* owner);

  // The path as it stands: browsed or typed.
  const QString& Path() const { return path_; }

  CBitmapBtn* BrowseButton() const { return browseButton_; }
  QLineEdit* PathEdit() const { return pathEdit_; }

 protected:
  bool LoadSkin() override;
  MessageResult OnMessage(uint32_t message, WParam wParam, LParam lParam) override;

 private:
  void Browse();
  void ShowPath();

  QString path_;
  CBitmapBtn* browseButton_ = nullptr;
  QLineEdit* pathEdit_ = nullptr;
};

}  // namespace qm27
