// The capture library "KBGetKey.so": an application-wide event filter on
// the GUI thread that turns the key events of the application into
// virtual-key codes and sends them to one window (the interface and why it
// is shaped so: qm27/keycapture/capture_entry_points.h).
//
// Only the three entry points are exported; everything else is hidden.

#include <QCoreApplication>
#include <QKeyEvent>
#include <QObject>
#include <QPointer>

#include <memory>

#include "qm27/keycapture/capture_entry_points.h"
#include "qm27/keycapture/virtual_keys.h"

#define QM27_EXPORT extern "C" __attribute__((visibility("default")))

namespace qm27::keycapture {
namespace {

struct QtKeyCode {
  int key;
  uint8_t vk;
};

// Keys known by Qt's key code alone, for events that carry no key code of
// the window system (synthesised events, other platforms). The shifted
// characters of a US keyboard stand for their keys.
constexpr QtKeyCode kQtKeys[] = {
    {Qt::Key_Escape, kVkEscape},
    {Qt::Key_Tab, kVkTab},
    {Qt::Key_Backtab, kVkTab},
    {Qt::Key_Backspace, kVkBack},
    {Qt::Key_Return, kVkReturn},
    {Qt::Key_Enter, kVkReturn},
    {Qt::Key_Insert, kVkInsert},
    {Qt::Key_Delete, kVkDelete},
    {Qt::Key_Pause, kVkPause},
    {Qt::Key_Print, kVkSnapshot},
    {Qt::Key_SysReq, kVkSnapshot},
    {Qt::Key_Clear, kVkClear},
    {Qt::Key_Home, kVkHome},
    {Qt::Key_End, kVkEnd},
    {Qt::Key_Left, kVkLeft},
    {Qt::Key_Up, kVkUp},
    {Qt::Key_Right, kVkRight},
    {Qt::Key_Down, kVkDown},
    {Qt::Key_PageUp, kVkPrior},
    {Qt::Key_PageDown, kVkNext},
    {Qt::Key_Shift, kVkLShift},
    {Qt::Key_Control, kVkLControl},
    {Qt::Key_Meta, kVkLWin},
    {Qt::Key_Alt, kVkLMenu},
    {Qt::Key_AltGr, kVkRMenu},
    {Qt::Key_CapsLock, kVkCapital},
    {Qt::Key_NumLock, kVkNumLock},
    {Qt::Key_ScrollLock, kVkScroll},
    {Qt::Key_Super_L, kVkLWin},
    {Qt::Key_Super_R, kVkRWin},
    {Qt::Key_Menu, kVkApps},
    {Qt::Key_Help, kVkHelp},
    {Qt::Key_Space, kVkSpace},
    {Qt::Key_Semicolon, kVkOem1},
    {Qt::Key_Colon, kVkOem1},
    {Qt::Key_Equal, kVkOemPlus},
    {Qt::Key_Plus, kVkOemPlus},
    {Qt::Key_Comma, kVkOemComma},
    {Qt::Key_Less, kVkOemComma},
    {Qt::Key_Minus, kVkOemMinus},
    {Qt::Key_Underscore, kVkOemMinus},
    {Qt::Key_Period, kVkOemPeriod},
    {Qt::Key_Greater, kVkOemPeriod},
    {Qt::Key_Slash, kVkOem2},
    {Qt::Key_Question, kVkOem2},
    {Qt::Key_QuoteLeft, kVkOem3},
    {Qt::Key_AsciiTilde, kVkOem3},
    {Qt::Key_BracketLeft, kVkOem4},
    {Qt::Key_BraceLeft, kVkOem4},
    {Qt::Key_Backslash, kVkOem5},
    {Qt::Key_Bar, kVkOem5},
    {Qt::Key_BracketRight, kVkOem6},
    {Qt::Key_BraceRight, kVkOem6},
    {Qt::Key_Apostrophe, kVkOem7},
    {Qt::Key_QuoteDbl, kVkOem7},
    {Qt::Key_Exclam, '1'},
    {Qt::Key_At, '2'},
    {Qt::Key_NumberSign, '3'},
    {Qt::Key_Dollar, '4'},
    {Qt::Key_Percent, '5'},
    {Qt::Key_AsciiCircum, '6'},
    {Qt::Key_Ampersand, '7'},
    {Qt::Key_Asterisk, '8'},
    {Qt::Key_ParenLeft, '9'},
    {Qt::Key_ParenRight, '0'},
    {Qt::Key_VolumeMute, kVkVolumeMute},
    {Qt::Key_VolumeDown, kVkVolumeDown},
    {Qt::Key_VolumeUp, kVkVolumeUp},
    {Qt::Key_MediaNext, kVkMediaNextTrack},
    {Qt::Key_MediaPrevious, kVkMediaPrevTrack},
    {Qt::Key_MediaStop, kVkMediaStop},
    {Qt::Key_MediaTogglePlayPause, kVkMediaPlayPause},
    {Qt::Key_MediaPlay, kVkMediaPlayPause},
};

// The keypad's keys by Qt's key code, when the event says it came from the
// keypad.
constexpr QtKeyCode kQtKeypadKeys[] = {
    {Qt::Key_Asterisk, kVkMultiply}, {Qt::Key_Plus, kVkAdd},       {Qt::Key_Comma, kVkSeparator},
    {Qt::Key_Minus, kVkSubtract},    {Qt::Key_Period, kVkDecimal}, {Qt::Key_Slash, kVkDivide},
    {Qt::Key_Enter, kVkReturn},
};

uint8_t FromQtKey(int key, bool keypad) {
  if (keypad) {
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<uint8_t>(kVkNumpad0 + (key - Qt::Key_0));
    for (const QtKeyCode& k : kQtKeypadKeys)
      if (k.key == key) return k.vk;
  }
  if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
    return static_cast<uint8_t>(key);
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return static_cast<uint8_t>(kVkF1 + (key - Qt::Key_F1));
  for (const QtKeyCode& k : kQtKeys)
    if (k.key == key) return k.vk;
  return 0;
}

// The key's place (the window system's key code) decides first, so left
// and right modifiers differ and the code does not change with the layout
// or with Shift; then the key symbol, which still tells the left from the
// right modifier; last Qt's key code.
uint8_t VirtualKeyOf(const QKeyEvent& event) {
  if (uint8_t vk = VirtualKeyFromXKeycode(event.nativeScanCode())) return vk;
  if (uint8_t vk = VirtualKeyFromModifierSymbol(event.nativeVirtualKey())) return vk;
  return FromQtKey(event.key(), event.modifiers().testFlag(Qt::KeypadModifier));
}

class KeyFilter : public QObject {
 public:
  void SetTarget(MessageTarget* target) {
    target_ = target;
    // Every window of the program is a QObject; watching it keeps a window
    // destroyed without a removehook from being called.
    watched_ = dynamic_cast<QObject*>(target);
    watchesQObject_ = watched_ != nullptr;
  }
  void SetReporting(bool on) { reporting_ = on; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
      return QObject::eventFilter(watched, event);
    MessageTarget* target = LiveTarget();
    if (!reporting_ || !target) return QObject::eventFilter(watched, event);
    // Accepting the shortcut check keeps shortcuts and mnemonics from taking
    // the key first; the press itself follows and is reported.
    event->accept();
    if (type == QEvent::ShortcutOverride) return true;
    auto* key = static_cast<QKeyEvent*>(event);
    // A held key repeats its press; a repeated release is not a real one.
    if (type == QEvent::KeyRelease && key->isAutoRepeat()) return true;
    // The receiver may remove the hook while it handles the key, which
    // deletes this filter: nothing of it is touched after the send.
    if (uint8_t vk = VirtualKeyOf(*key))
      target->SendMessage(kHookKeyMsg, vk, type == QEvent::KeyRelease ? kHookKeyReleased : 0);
    return true;
  }

 private:
  MessageTarget* LiveTarget() const {
    if (watchesQObject_ && !watched_) return nullptr;
    return target_;
  }

  MessageTarget* target_ = nullptr;
  QPointer<QObject> watched_;
  bool watchesQObject_ = false;
  bool reporting_ = false;
};

// The library's state. The filter leaves the application when the library
// is unloaded, so the application never calls into unmapped code.
struct Hook {
  std::unique_ptr<KeyFilter> filter;
  int32_t status = 0;

  ~Hook() { Remove(); }

  void Install(MessageTarget* window) {
    if (!filter) filter = std::make_unique<KeyFilter>();
    // Installing again also puts the filter in front of filters installed
    // since, so it still sees every key first.
    if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(filter.get());
    filter->SetTarget(window);
    filter->SetReporting(status == 1);
  }

  // Reporting ends with the hook, so a window that installs later starts
  // without keys until it switches them on.
  void Remove() {
    status = 0;
    if (!filter) return;
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(filter.get());
    filter.reset();
  }

  void SetStatus(int32_t value) {
    status = value;
    if (filter) filter->SetReporting(status == 1);
  }
};

Hook& TheHook() {
  static Hook hook;
  return hook;
}

}  // namespace
}  // namespace qm27::keycapture

QM27_EXPORT void installhook(qm27::MessageTarget* window) { qm27::keycapture::TheHook().Install(window); }

QM27_EXPORT void removehook() { qm27::keycapture::TheHook().Remove(); }

QM27_EXPORT void SetHookStatus(int32_t status) { qm27::keycapture::TheHook().SetStatus(status); }
