#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>

#include <array>

#include "qm27/assigndialogs/assign_dialogs.h"
#include "qm27/keycapture/key_names.h"
#include "qm27/skin/skin_catalogue.h"

namespace qm27 {
namespace {

struct ToggleSpec {
  ShortcutToggle toggle;
  std::string_view rectKey;
  uint8_t bit;
};

// In the order the dialog creates them.
constexpr std::array<ToggleSpec, kShortcutToggleCount> kToggles = {{
    {ShortcutToggle::kNoModifiers, skin::kKeyUnUseRect, kShortcutWithoutModifiers},
    {ShortcutToggle::kCtrl, skin::kKeyCtrlRect, 0x01},
    {ShortcutToggle::kShift, skin::kKeyShiftRect, 0x02},
    {ShortcutToggle::kAlt, skin::kKeyAltRect, 0x04},
    {ShortcutToggle::kWin, skin::kKeyWinRect, 0x08},
}};

// Control identifiers of the toggles; OK and Cancel are 1 and 2.
constexpr int kFirstToggleId = 100;

// Keys that would press a button or end the dialog: Cancel (Ctrl+Break),
// Enter, Esc and Space.
bool IsDialogKey(int key) {
  return key == Qt::Key_Cancel || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape ||
         key == Qt::Key_Space;
}

bool IsKeyEvent(QEvent::Type type) {
  return type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::ShortcutOverride;
}

}  // namespace

QString ShortcutCaption(uint8_t modifiers, uint8_t key) {
  QString text;
  if ((modifiers & kShortcutWithoutModifiers) == 0) {
    // Shift before Ctrl, as the captions have always read.
    if (modifiers & 0x02) text += QStringLiteral("Shift+");
    if (modifiers & 0x01) text += QStringLiteral("Ctrl+");
    if (modifiers & 0x04) text += QStringLiteral("Alt+");
    if (modifiers & 0x08) text += QStringLiteral("Win+");
  }
  if (key != kNoShortcutKey) text += KeyCodeToName(key);
  return text;
}

uint8_t ShortcutToggleBit(ShortcutToggle toggle) { return kToggles[static_cast<size_t>(toggle)].bit; }

CAssignAShortcutDialg::CAssignAShortcutDialg(const skin::CINIFile& ini, uint8_t& modifiers, uint8_t& key,
                                             QWidget* owner)
    : CProfileDlg(ini, std::string(skin::kSectionAssignAShortcutDialg), owner),
      modifiers_(modifiers),
      key_(key),
      workingModifiers_(modifiers),
      workingKey_(key) {
  LoadKeyCaptureLibrary(capture_);
}

CAssignAShortcutDialg::~CAssignAShortcutDialg() {
  StopCapture();
  FreeKeyCaptureLibrary(capture_);
}

bool CAssignAShortcutDialg::LoadSkin() {
  // The keys are the dialog's from its first moment, before any control can
  // take one.
  capture_.installHook(this);
  capture_.setHookStatus(1);
  captureOn_ = true;
  installEventFilter(this);

  if (!CProfileDlg::LoadSkin()) return false;
  const SkinPictures pictures = LoadPictures();
  for (size_t i = 0; i < kToggles.size(); ++i) {
    CBitmapBtn* button = CreateButton(kToggles[i].rectKey, kFirstToggleId + static_cast<int>(i), pictures);
    button->installEventFilter(this);
    toggles_[i] = button;
  }
  keyEdit_ = new QLineEdit(this);
  keyEdit_->setGeometry(ReadRect(skin::kKeyEditRect));
  keyEdit_->setReadOnly(true);
  keyEdit_->setFocusPolicy(Qt::TabFocus);
  keyEdit_->installEventFilter(this);
  keyEdit_->show();
  ShowToggles();
  ShowKey();
  return true;
}

void CAssignAShortcutDialg::ShowToggles() {
  const bool withoutModifiers = (workingModifiers_ & kShortcutWithoutModifiers) != 0;
  for (size_t i = 0; i < kToggles.size(); ++i) {
    CBitmapBtn* button = toggles_[i];
    if (!button) continue;
    // A disabled button keeps its checked state: enable first, then show the bit.
    button->setEnabled(true);
    button->SetCheck((workingModifiers_ & kToggles[i].bit) != 0);
    if (kToggles[i].toggle != ShortcutToggle::kNoModifiers) button->setEnabled(!withoutModifiers);
  }
}

void CAssignAShortcutDialg::ShowKey() {
  if (keyEdit_) keyEdit_->setText(workingKey_ == kNoShortcutKey ? QString() : KeyCodeToName(workingKey_));
}

bool CAssignAShortcutDialg::UpdateData() {
  modifiers_ = workingModifiers_;
  key_ = workingKey_;
  return true;
}

MessageResult CAssignAShortcutDialg::OnMessage(uint32_t message, WParam wParam, LParam lParam) {
  if (message == kHookKeyMsg) {
    // Presses and releases alike; modifier keys are keys too.
    workingKey_ = static_cast<uint8_t>(wParam & 0xFF);
    ShowKey();
    return 1;
  }
  if (message == kWmCommand) {
    const int index = win::CommandId(wParam) - kFirstToggleId;
    if (index >= 0 && index < kShortcutToggleCount &&
        lParam == win::HandleOf(toggles_[static_cast<size_t>(index)])) {
      workingModifiers_ ^= kToggles[static_cast<size_t>(index)].bit;
      ShowToggles();
      return 0;
    }
  }
  return CProfileDlg::OnMessage(message, wParam, lParam);
}

// Without the capture library these keys still reach the dialog; they are
// dropped before any button or the dialog acts on them.
bool CAssignAShortcutDialg::eventFilter(QObject* watched, QEvent* event) {
  if (IsKeyEvent(event->type()) && IsDialogKey(static_cast<QKeyEvent*>(event)->key())) {
    event->accept();
    return true;
  }
  return CProfileDlg::eventFilter(watched, event);
}

bool CAssignAShortcutDialg::event(QEvent* event) {
  // F1 asks for help: answered, nothing shown.
  if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1) {
    event->accept();
    return true;
  }
  return CProfileDlg::event(event);
}

void CAssignAShortcutDialg::reject() {
  if (!SkinLoaded()) CProfileDlg::reject();
}

// Alt+F4 and the window's close button: only OK and Cancel end the dialog.
void CAssignAShortcutDialg::closeEvent(QCloseEvent* event) {
  if (SkinLoaded() && result() == 0 && isVisible()) {
    event->ignore();
    return;
  }
  CProfileDlg::closeEvent(event);
}

void CAssignAShortcutDialg::done(int result) {
  StopCapture();
  CProfileDlg::done(result);
}

void CAssignAShortcutDialg::StopCapture() {
  if (!captureOn_) return;
  captureOn_ = false;
  capture_.setHookStatus(0);
  capture_.removeHook();
}

}  // namespace qm27
