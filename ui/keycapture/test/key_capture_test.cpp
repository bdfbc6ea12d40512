/*
 * Drives the key capture library against real Qt widgets. The fixture creates the one
 * QApplication, loads the library from the program folder and shows a CaptureDialog; each test
 * then installs the hook on a window, switches it on with status 1 and sends key events. The
 * events carry the X key code and key symbol a desktop would, or come from QTest without them. The
 * tests compare the messages OnMessage records with the key events that still reach the dialog's
 * own handlers. TearDown switches the hook off and removes it before the dialog is destroyed, and
 * frees the library last; the KeyCaptureMissing tests run without a usable library.
 */
#include "qm27/keycapture/key_capture_library.h"

#include <dlfcn.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPushButton>
#include <QTest>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "qm27/fs/testsupport.h"
#include "qm27/keycapture/virtual_keys.h"
#include "qm27/qtwin/qtwin.h"

namespace qm27 {
namespace {

using keycapture::kHookKeyReleased;
using qm27::testing::TempFolder;

// Created on first use and never deleted; argc and argv are static because QApplication keeps
// referring to them for its whole life.
QApplication& App() {
  static int argc = 1;
  static char name[] = "qm27_keycapture_test";
  static char* argv[] = {name, nullptr};
  static auto* app = new QApplication(argc, argv);
  return *app;
}

using KeyMessage = std::pair<WParam, LParam>;

// A dialog as the program's capturing dialogs are: a default OK button that
// Enter would press, Esc that would cancel, a button with a mnemonic, and a
// handler that records the captured keys.
class CaptureDialog : public win::Window<QDialog> {
 public:
  // OK is the default button, so Enter would accept the dialog; Alt+A would click Apply through
  // its mnemonic.
  CaptureDialog() {
    ok_ = new QPushButton("OK", this);
    ok_->setDefault(true);
    QObject::connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    auto* apply = new QPushButton("&Apply", this);
    apply->move(0, 40);
    QObject::connect(apply, &QPushButton::clicked, this, [this] { ++applyClicks; });
    resize(200, 100);
  }

  std::vector<KeyMessage> keys;
  int keyEventsSeen = 0;  // key presses and releases that reached the dialog itself
  int applyClicks = 0;

 protected:
  // Takes only hook messages, recording the virtual-key code and the release flag, and returns 1
  // for them; any other message gets 0.
  MessageResult OnMessage(uint32_t message, WParam wParam, LParam lParam) override {
    if (message != kHookKeyMsg) return 0;
    keys.emplace_back(wParam, lParam);
    return 1;
  }
  // Counts only the events that got past the hook.
  void keyPressEvent(QKeyEvent* event) override {
    ++keyEventsSeen;
    QDialog::keyPressEvent(event);
  }
  void keyReleaseEvent(QKeyEvent* event) override {
    ++keyEventsSeen;
    QDialog::keyReleaseEvent(event);
  }

 private:
  QPushButton* ok_;
};

// A key as the X server reports it: key code (Linux input code + 8), key
// symbol and Qt's key.
struct NativeKey {
  const char* name;
  quint32 xKeycode;
  quint32 keysym;
  int qtKey;
  Qt::KeyboardModifiers modifiers;
  uint8_t vk;
};

constexpr Qt::KeyboardModifiers kNone = Qt::NoModifier;
constexpr Qt::KeyboardModifiers kPad = Qt::KeypadModifier;

// The names live in a static vector whose strings the table points at. 26 letters, 10 digits and
// 12 F keys make 48 names, under the reserved 64, so no reallocation moves them. Each call clears
// the vector, so only the latest table's names stay valid.
std::vector<NativeKey> KeyTable() {
  std::vector<NativeKey> table;
  // Letters by row: X key codes 24.., 38.., 52..
  const std::pair<const char*, quint32> rows[] = {{"QWERTYUIOP", 24}, {"ASDFGHJKL", 38}, {"ZXCVBNM", 52}};
  static std::vector<std::string> names;
  names.clear();
  names.reserve(64);
  for (const auto& [letters, first] : rows) {
    for (quint32 i = 0; letters[i]; ++i) {
      const char c = letters[i];
      names.emplace_back(1, c);
      // Letter key symbols are lower case, so 'Q' gives 'q', while the virtual-key code stays
      // upper case.
      table.push_back({names.back().c_str(), first + i, static_cast<quint32>(c - 'A' + 'a'), c, kNone,
                       static_cast<uint8_t>(c)});
    }
  }
  // Digits 1..9, 0 on X key codes 10..19.
  for (quint32 i = 0; i < 10; ++i) {
    // The tenth digit key, X key code 19, is 0.
    const char digit = static_cast<char>(i == 9 ? '0' : '1' + i);
    names.emplace_back(1, digit);
    table.push_back({names.back().c_str(), 10 + i, static_cast<quint32>(digit), digit, kNone,
                     static_cast<uint8_t>(digit)});
  }
  // F1..F10 on 67..76, F11 and F12 on 95 and 96.
  for (quint32 i = 0; i < 12; ++i) {
    names.push_back("F" + std::to_string(i + 1));
    // i = 10 gives code 95 for F11; the virtual-key codes run from 0x70 for F1.
    const quint32 code = i < 10 ? 67 + i : 95 + (i - 10);
    table.push_back({names.back().c_str(), code, 0xFFBE + i, Qt::Key_F1 + static_cast<int>(i), kNone,
                     static_cast<uint8_t>(0x70 + i)});
  }
  // X key codes are input codes plus 8: LShift's 50 is input code 42. RAlt and AltGr share key 108
  // and both give 0xA5. KP1 keeps 0x61 when NumLock being off makes it End. The German Z, symbol z
  // on key 29, still gives 'Y' because the key's place decides.
  const NativeKey others[] = {
      {"LShift", 50, 0xFFE1, Qt::Key_Shift, kNone, 0xA0},
      {"RShift", 62, 0xFFE2, Qt::Key_Shift, kNone, 0xA1},
      {"LCtrl", 37, 0xFFE3, Qt::Key_Control, kNone, 0xA2},
      {"RCtrl", 105, 0xFFE4, Qt::Key_Control, kNone, 0xA3},
      {"LAlt", 64, 0xFFE9, Qt::Key_Alt, kNone, 0xA4},
      {"RAlt", 108, 0xFFEA, Qt::Key_Alt, kNone, 0xA5},
      {"AltGr", 108, 0xFE03, Qt::Key_AltGr, kNone, 0xA5},
      {"LWin", 133, 0xFFEB, Qt::Key_Meta, kNone, 0x5B},
      {"RWin", 134, 0xFFEC, Qt::Key_Meta, kNone, 0x5C},
      {"Enter", 36, 0xFF0D, Qt::Key_Return, kNone, 0x0D},
      {"Esc", 9, 0xFF1B, Qt::Key_Escape, kNone, 0x1B},
      {"Space", 65, 0x0020, Qt::Key_Space, kNone, 0x20},
      {"Tab", 23, 0xFF09, Qt::Key_Tab, kNone, 0x09},
      {"Backspace", 22, 0xFF08, Qt::Key_Backspace, kNone, 0x08},
      {"Up", 111, 0xFF52, Qt::Key_Up, kNone, 0x26},
      {"Left", 113, 0xFF51, Qt::Key_Left, kNone, 0x25},
      {"Right", 114, 0xFF53, Qt::Key_Right, kNone, 0x27},
      {"Down", 116, 0xFF54, Qt::Key_Down, kNone, 0x28},
      {"Home", 110, 0xFF50, Qt::Key_Home, kNone, 0x24},
      {"Delete", 119, 0xFFFF, Qt::Key_Delete, kNone, 0x2E},
      {"KP0", 90, 0xFFB0, Qt::Key_0, kPad, 0x60},
      {"KP1", 87, 0xFFB1, Qt::Key_1, kPad, 0x61},
      {"KP2", 88, 0xFFB2, Qt::Key_2, kPad, 0x62},
      {"KP3", 89, 0xFFB3, Qt::Key_3, kPad, 0x63},
      {"KP4", 83, 0xFFB4, Qt::Key_4, kPad, 0x64},
      {"KP5", 84, 0xFFB5, Qt::Key_5, kPad, 0x65},
      {"KP6", 85, 0xFFB6, Qt::Key_6, kPad, 0x66},
      {"KP7", 79, 0xFFB7, Qt::Key_7, kPad, 0x67},
      {"KP8", 80, 0xFFB8, Qt::Key_8, kPad, 0x68},
      {"KP9", 81, 0xFFB9, Qt::Key_9, kPad, 0x69},
      {"KP1 without NumLock", 87, 0xFF9C, Qt::Key_End, kPad, 0x61},
      {"KP*", 63, 0xFFAA, Qt::Key_Asterisk, kPad, 0x6A},
      {"KP+", 86, 0xFFAB, Qt::Key_Plus, kPad, 0x6B},
      {"KP-", 82, 0xFFAD, Qt::Key_Minus, kPad, 0x6D},
      {"KP.", 91, 0xFFAE, Qt::Key_Period, kPad, 0x6E},
      {"KP/", 106, 0xFFAF, Qt::Key_Slash, kPad, 0x6F},
      {"KP Enter", 104, 0xFF8D, Qt::Key_Enter, kPad, 0x0D},
      {"NumLock", 77, 0xFF7F, Qt::Key_NumLock, kNone, 0x90},
      // Punctuation keeps the code of its place whatever Shift gives.
      {"Shift+1", 10, 0x0021, Qt::Key_Exclam, Qt::ShiftModifier, '1'},
      {"semicolon", 47, 0x003B, Qt::Key_Semicolon, kNone, 0xBA},
      {"German Z", 29, 0x007A, Qt::Key_Z, kNone, 'Y'},  // the key right of T
  };
  table.insert(table.end(), std::begin(others), std::end(others));
  return table;
}

// The native key code goes in as the scan code and the key symbol as the native virtual key. The
// ShortcutOverride check starts ignored, so only a receiver that accepts it claims the key.
void SendNativeKey(QWidget* to, QEvent::Type type, const NativeKey& key, bool autoRepeat = false) {
  // The window system's order: the shortcut check, then the press.
  if (type == QEvent::KeyPress) {
    QKeyEvent check(QEvent::ShortcutOverride, key.qtKey, key.modifiers, key.xKeycode, key.keysym, 0,
                    QString(), autoRepeat);
    check.ignore();
    QCoreApplication::sendEvent(to, &check);
  }
  QKeyEvent event(type, key.qtKey, key.modifiers, key.xKeycode, key.keysym, 0, QString(), autoRepeat);
  QCoreApplication::sendEvent(to, &event);
}

class KeyCaptureTest : public ::testing::Test {
 protected:
  // The application must exist before any widget; a failed load means the library is not in the
  // program folder.
  void SetUp() override {
    App();
    ASSERT_TRUE(LoadKeyCaptureLibrary(library_)) << "KBGetKey.so beside the test";
    dialog_ = std::make_unique<CaptureDialog>();
    dialog_->show();
  }
  // The hook is switched off and removed while the dialog still exists, and the library is freed
  // only after the dialog is gone.
  void TearDown() override {
    library_.setHookStatus(0);
    library_.removeHook();
    dialog_.reset();
    FreeKeyCaptureLibrary(library_);
  }

  // Installs first and then switches on; status 1 is the only status that captures, as
  // OnlyStatusOneReports checks.
  void StartCapture() {
    library_.installHook(dialog_.get());
    library_.setHookStatus(1);
  }

  KeyCaptureLibrary library_;
  std::unique_ptr<CaptureDialog> dialog_;
};

// The pointers must be exactly the library's installhook, removehook and SetHookStatus symbols,
// not the do-nothing functions.
TEST_F(KeyCaptureTest, TheLibraryExportsItsThreeEntryPoints) {
  ASSERT_TRUE(library_.Loaded());
  EXPECT_EQ(reinterpret_cast<void*>(library_.installHook), ::dlsym(library_.moduleHandle, "installhook"));
  EXPECT_EQ(reinterpret_cast<void*>(library_.removeHook), ::dlsym(library_.moduleHandle, "removehook"));
  EXPECT_EQ(reinterpret_cast<void*>(library_.setHookStatus), ::dlsym(library_.moduleHandle, "SetHookStatus"));
}

// Each key in the table must give its press with 0 and its release with kHookKeyReleased, and no
// key event may reach the dialog; the dialog still being visible shows Esc did not cancel it.
TEST_F(KeyCaptureTest, EveryKeyArrivesWithItsCodeAndReleaseFlagAndReachesNoWindow) {
  StartCapture();
  for (const NativeKey& key : KeyTable()) {
    dialog_->keys.clear();
    SendNativeKey(dialog_.get(), QEvent::KeyPress, key);
    SendNativeKey(dialog_.get(), QEvent::KeyRelease, key);
    EXPECT_THAT(dialog_->keys,
                ::testing::ElementsAre(KeyMessage(key.vk, 0), KeyMessage(key.vk, kHookKeyReleased)))
        << key.name;
  }
  EXPECT_EQ(dialog_->keyEventsSeen, 0);
  EXPECT_TRUE(dialog_->isVisible());
}

TEST_F(KeyCaptureTest, KeySymbolsTellLeftFromRightWithoutKeyCodes) {
  StartCapture();
  const std::pair<quint32, uint8_t> modifiers[] = {{0xFFE1, 0xA0}, {0xFFE2, 0xA1}, {0xFFE3, 0xA2},
                                                   {0xFFE4, 0xA3}, {0xFFE9, 0xA4}, {0xFFEA, 0xA5},
                                                   {0xFFEB, 0x5B}, {0xFFEC, 0x5C}};
  for (const auto& [keysym, vk] : modifiers) {
    dialog_->keys.clear();
    // Key code 0 and Qt's Shift key in every case leave only the symbol to tell the keys apart.
    NativeKey key{"", 0, keysym, Qt::Key_Shift, kNone, vk};
    SendNativeKey(dialog_.get(), QEvent::KeyPress, key);
    EXPECT_THAT(dialog_->keys, ::testing::ElementsAre(KeyMessage(vk, 0))) << std::hex << keysym;
  }
}

// QTest gives no native code or symbol, so the code comes from Qt's key and the keypad modifier:
// keypad 5 gives 0x65, and keypad Enter gives 0x0D, as Return does.
TEST_F(KeyCaptureTest, QtTestKeysWithoutNativeCodesArriveByQtKey) {
  StartCapture();
  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    uint8_t vk;
  };
  const Case cases[] = {
      {Qt::Key_Return, kNone, 0x0D}, {Qt::Key_Escape, kNone, 0x1B}, {Qt::Key_Space, kNone, 0x20},
      {Qt::Key_A, kNone, 0x41},      {Qt::Key_F5, kNone, 0x74},     {Qt::Key_5, kPad, 0x65},
      {Qt::Key_Left, kNone, 0x25},   {Qt::Key_Enter, kPad, 0x0D},   {Qt::Key_Minus, kNone, 0xBD}};
  for (const Case& c : cases) {
    dialog_->keys.clear();
    QTest::keyClick(dialog_.get(), c.key, c.modifiers);
    EXPECT_THAT(dialog_->keys,
                ::testing::ElementsAre(KeyMessage(c.vk, 0), KeyMessage(c.vk, kHookKeyReleased)))
        << c.key;
  }
  EXPECT_EQ(dialog_->keyEventsSeen, 0);
}

TEST_F(KeyCaptureTest, EnterEscAndSpaceAreCapturedInsteadOfEndingTheDialog) {
  StartCapture();
  QTest::keyClick(dialog_.get(), Qt::Key_Return);
  QTest::keyClick(dialog_.get(), Qt::Key_Escape);
  QTest::keyClick(dialog_.get(), Qt::Key_Space);
  EXPECT_TRUE(dialog_->isVisible());
  // Result 0: the dialog was neither accepted nor rejected.
  EXPECT_EQ(dialog_->result(), 0);
  EXPECT_THAT(dialog_->keys,
              ::testing::ElementsAre(KeyMessage(0x0D, 0), KeyMessage(0x0D, 0x80), KeyMessage(0x1B, 0),
                                     KeyMessage(0x1B, 0x80), KeyMessage(0x20, 0), KeyMessage(0x20, 0x80)));

  // Switched off, Enter is the dialog's again.
  library_.setHookStatus(0);
  // With the hook off, Enter presses the default OK button, which accepts and hides the dialog,
  // and no seventh message arrives.
  QTest::keyClick(dialog_.get(), Qt::Key_Return);
  EXPECT_FALSE(dialog_->isVisible());
  EXPECT_EQ(dialog_->result(), QDialog::Accepted);
  EXPECT_EQ(dialog_->keys.size(), 6u);
}

TEST_F(KeyCaptureTest, MnemonicsDoNotTakeCapturedKeys) {
  // Shortcuts act in the active window only; a mnemonic clicks its button
  // after a short animation.
  dialog_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(dialog_.get()));
  StartCapture();
  // Alt+A arrives as Alt press, A press, A release, Alt release, all captured. 300 ms without a
  // click shows the mnemonic never fired; with capture off, the same keys click Apply.
  QTest::keyClick(dialog_.get(), Qt::Key_A, Qt::AltModifier);
  EXPECT_FALSE(QTest::qWaitFor([&] { return dialog_->applyClicks > 0; }, 300));
  EXPECT_THAT(dialog_->keys,
              ::testing::ElementsAre(KeyMessage(0xA4, 0), KeyMessage('A', 0),
                                     KeyMessage('A', kHookKeyReleased), KeyMessage(0xA4, kHookKeyReleased)));
  library_.setHookStatus(0);
  QTest::keyClick(dialog_.get(), Qt::Key_A, Qt::AltModifier);
  EXPECT_TRUE(QTest::qWaitFor([&] { return dialog_->applyClicks == 1; }, 1000));
}

TEST_F(KeyCaptureTest, OnlyStatusOneReports) {
  library_.installHook(dialog_.get());
  const NativeKey a{"A", 38, 'a', Qt::Key_A, kNone, 'A'};
  // Status 0, 2 and -1 let both events through to the dialog; only 1 captures, and the final 0
  // shows capture switches off again.
  for (int status : {0, 2, -1, 1, 0}) {
    library_.setHookStatus(status);
    dialog_->keys.clear();
    const int seen = dialog_->keyEventsSeen;
    SendNativeKey(dialog_.get(), QEvent::KeyPress, a);
    SendNativeKey(dialog_.get(), QEvent::KeyRelease, a);
    if (status == 1) {
      EXPECT_EQ(dialog_->keys.size(), 2u);
      EXPECT_EQ(dialog_->keyEventsSeen, seen);
    } else {
      EXPECT_TRUE(dialog_->keys.empty()) << status;
      EXPECT_EQ(dialog_->keyEventsSeen, seen + 2) << status;  // the dialog gets its keys
    }
  }
}

TEST_F(KeyCaptureTest, HeldKeyRepeatsItsPressButNotItsRelease) {
  StartCapture();
  const NativeKey a{"A", 38, 'a', Qt::Key_A, kNone, 'A'};
  SendNativeKey(dialog_.get(), QEvent::KeyPress, a);
  // A repeated release is dropped and a repeated press is reported, so the held key gives two
  // presses and one release.
  SendNativeKey(dialog_.get(), QEvent::KeyRelease, a, true);
  SendNativeKey(dialog_.get(), QEvent::KeyPress, a, true);
  SendNativeKey(dialog_.get(), QEvent::KeyRelease, a);
  EXPECT_THAT(dialog_->keys, ::testing::ElementsAre(KeyMessage('A', 0), KeyMessage('A', 0),
                                                    KeyMessage('A', kHookKeyReleased)));
  EXPECT_EQ(dialog_->keyEventsSeen, 0);
}

TEST_F(KeyCaptureTest, InstallingAndRemovingTwiceIsHarmless) {
  const NativeKey a{"A", 38, 'a', Qt::Key_A, kNone, 'A'};
  // Removing before any install, installing twice and removing twice must not fail. The double
  // install reports one message per key, and after removal the key reaches the dialog.
  library_.removeHook();  // nothing installed yet
  library_.installHook(dialog_.get());
  library_.installHook(dialog_.get());
  library_.setHookStatus(1);
  SendNativeKey(dialog_.get(), QEvent::KeyPress, a);
  EXPECT_THAT(dialog_->keys, ::testing::ElementsAre(KeyMessage('A', 0)));  // once, not twice

  library_.removeHook();
  library_.removeHook();
  dialog_->keys.clear();
  SendNativeKey(dialog_.get(), QEvent::KeyPress, a);
  EXPECT_TRUE(dialog_->keys.empty());
  EXPECT_EQ(dialog_->keyEventsSeen, 1);

  // A window installing after a remove starts switched off.
  library_.installHook(dialog_.get());
  SendNativeKey(dialog_.get(), QEvent::KeyPress, a);
  EXPECT_TRUE(dialog_->keys.empty());
  library_.setHookStatus(1);
  SendNativeKey(dialog_.get(), QEvent::KeyPress, a);
  EXPECT_THAT(dialog_->keys, ::testing::ElementsAre(KeyMessage('A', 0)));
}

TEST_F(KeyCaptureTest, InstallingAnotherWindowMovesTheKeysToIt) {
  StartCapture();
  CaptureDialog other;
  other.show();
  library_.installHook(&other);
  const NativeKey b{"B", 56, 'b', Qt::Key_B, kNone, 'B'};
  SendNativeKey(dialog_.get(), QEvent::KeyPress, b);
  EXPECT_TRUE(dialog_->keys.empty());
  EXPECT_THAT(other.keys, ::testing::ElementsAre(KeyMessage('B', 0)));
  // Hooks the fixture's dialog again so that other is no longer the target when it goes out of
  // scope.
  library_.installHook(dialog_.get());
}

// A window that ends the capture when it gets its first key, as a dialog
// closing on a key would.
class OneKeyWindow : public win::Window<QWidget> {
 public:
  // Keeps a reference, so the library must outlive the window.
  explicit OneKeyWindow(KeyCaptureLibrary& library) : library_(library) {}
  int keys = 0;

 protected:
  MessageResult OnMessage(uint32_t message, WParam, LParam) override {
    if (message != kHookKeyMsg) return 0;
    ++keys;
    // Switching off and removing happen inside the hook's delivery of this very message.
    library_.setHookStatus(0);
    library_.removeHook();
    return 1;
  }

 private:
  KeyCaptureLibrary& library_;
};

TEST_F(KeyCaptureTest, TheReceiverMayRemoveTheHookWhileHandlingAKey) {
  OneKeyWindow window(library_);
  library_.installHook(&window);
  library_.setHookStatus(1);
  const NativeKey a{"A", 38, 'a', Qt::Key_A, kNone, 'A'};
  // The window is never shown, yet the key sent to the dialog goes to it; the release, sent after
  // removal, is the dialog's own.
  SendNativeKey(dialog_.get(), QEvent::KeyPress, a);
  SendNativeKey(dialog_.get(), QEvent::KeyRelease, a);
  EXPECT_EQ(window.keys, 1);
  EXPECT_EQ(dialog_->keyEventsSeen, 1);  // the release is the dialog's again
}

TEST_F(KeyCaptureTest, AWindowDestroyedWithoutRemovingGetsNoKeys) {
  auto doomed = std::make_unique<CaptureDialog>();
  library_.installHook(doomed.get());
  library_.setHookStatus(1);
  // The dialog dies while still installed; the next key must not be swallowed, and it reaches the
  // other dialog.
  doomed.reset();
  const NativeKey a{"A", 38, 'a', Qt::Key_A, kNone, 'A'};
  SendNativeKey(dialog_.get(), QEvent::KeyPress, a);
  EXPECT_EQ(dialog_->keyEventsSeen, 1);  // not taken away either
}

// Two loads put the count at 2. Freeing the second leaves 1, and capture goes on. Freeing the
// fixture's load brings the count to 0, which removes the hook, and afterwards the entry points
// are the do-nothing functions.
TEST_F(KeyCaptureTest, FreeingTheLastLoadStopsCapture) {
  KeyCaptureLibrary second;
  ASSERT_TRUE(LoadKeyCaptureLibrary(second));
  StartCapture();
  const NativeKey a{"A", 38, 'a', Qt::Key_A, kNone, 'A'};
  FreeKeyCaptureLibrary(second);  // the other load still holds it
  SendNativeKey(dialog_.get(), QEvent::KeyPress, a);
  EXPECT_EQ(dialog_->keys.size(), 1u);

  FreeKeyCaptureLibrary(library_);  // without removehook
  EXPECT_FALSE(library_.Loaded());
  SendNativeKey(dialog_.get(), QEvent::KeyPress, a);
  EXPECT_EQ(dialog_->keys.size(), 1u);
  EXPECT_EQ(dialog_->keyEventsSeen, 1);
  library_.installHook(dialog_.get());  // stand-ins now: nothing happens
  library_.setHookStatus(1);
  SendNativeKey(dialog_.get(), QEvent::KeyPress, a);
  EXPECT_EQ(dialog_->keys.size(), 1u);
}

TEST(KeyCaptureMissing, ADialogWorksWithoutTheLibrary) {
  App();
  TempFolder empty;
  KeyCaptureLibrary library;
  std::string why;
  // An empty folder holds no library, so loading fails and the reason names the file.
  EXPECT_FALSE(LoadKeyCaptureLibrary(library, empty.path(), &why));
  EXPECT_FALSE(library.Loaded());
  EXPECT_THAT(why, ::testing::HasSubstr("KBGetKey.so"));

  CaptureDialog dialog;
  dialog.show();
  library.installHook(&dialog);
  library.installHook(&dialog);
  library.setHookStatus(1);
  QTest::keyClick(&dialog, Qt::Key_Space);
  EXPECT_TRUE(dialog.keys.empty());
  // Installing and setting the status do nothing, so Space's press and release both reach the
  // dialog.
  EXPECT_EQ(dialog.keyEventsSeen, 2);
  QTest::keyClick(&dialog, Qt::Key_Return);  // the dialog's own Enter: OK
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  library.setHookStatus(0);
  library.removeHook();
  library.removeHook();
  FreeKeyCaptureLibrary(library);
}

TEST(KeyCaptureMissing, ALibraryLackingAnEntryPointIsNotUsed) {
  // A library of that name exporting "installhook" only.
  KeyCaptureLibrary library;
  std::string why;
  // The folder comes from the build. With one entry point missing, the library is closed again and
  // the do-nothing functions stay, so even a null window is harmless.
  EXPECT_FALSE(LoadKeyCaptureLibrary(library, QM27T_PARTIAL_LIBRARY_DIR, &why));
  EXPECT_FALSE(library.Loaded());
  EXPECT_THAT(why, ::testing::HasSubstr("entry point"));
  library.installHook(nullptr);
  library.setHookStatus(1);
  library.removeHook();
}

int CountOf(const std::string& text, const std::string& part) {
  int count = 0;
  // Searching again from at + 1 counts overlapping matches too.
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST(KeyCaptureMissingDeathTest, AMissingLibraryIsReportedOnce) {
  // The threadsafe style runs the test in a fresh process, so the once-per-run report flag starts
  // unset whatever earlier tests printed; two failed loads must print the message exactly once.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        {
          TempFolder empty;
          KeyCaptureLibrary first;
          KeyCaptureLibrary second;
          LoadKeyCaptureLibrary(first, empty.path());
          LoadKeyCaptureLibrary(second, empty.path());
        }
        std::exit(0);
      },
      ::testing::ExitedWithCode(0),
      ::testing::Truly([](const std::string& err) { return CountOf(err, "no key capture") == 1; }));
}

}  // namespace
}  // namespace qm27

// The desktop's font library keeps caches for the life of the process;
// LeakSanitizer reports them at exit.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }
