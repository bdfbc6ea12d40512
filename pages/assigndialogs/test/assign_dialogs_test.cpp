// The shortcut and program dialogs on the default skin, driven by real
// clicks and key presses.
#include "qm27/assigndialogs/assign_dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>

#include "qm27/pagehost/test_application.h"
#include "qm27/pagehost/testsupport.h"

namespace qm27 {
namespace {

using testing::DefaultSkin;
using testing::Pump;
using testing::RunModal;
using testing::SaveScreenshot;

// Clicks the middle of a visible button, then pumps events so the dialog's handlers have run
// before the caller checks any state. A failed assert records the failure and returns from this
// helper only, not from the calling test.
void Click(QWidget* button) {
  ASSERT_NE(button, nullptr);
  ASSERT_TRUE(button->isVisible());
  QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
  Pump();
}

// Starts from a value-initialised record, so fields not set here keep their defaults. Tests built
// from the same arguments can then compare whole records.
ButtonAssignment Button(uint8_t modifiers, uint8_t key, const std::u16string& path = u"") {
  ButtonAssignment b{};
  b.major = kMajorLeftButton;
  b.shortcutModifiers = modifiers;
  b.shortcutKey = key;
  b.programPath.set(path);
  return b;
}

// Compares the whole record byte for byte, so a change to any field fails the check, including the
// program path or the major.
bool SameBytes(const ButtonAssignment& a, const ButtonAssignment& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Reads the check state of each toggle in ShortcutToggle order: no-modifiers, Ctrl, Shift, Alt,
// Win. A test can then compare all of them in one expectation.
std::vector<bool> Checked(const CAssignAShortcutDialg& d) {
  std::vector<bool> out;
  for (int i = 0; i < kShortcutToggleCount; ++i)
    out.push_back(d.Toggle(static_cast<ShortcutToggle>(i))->GetCheck());
  return out;
}

// Walks the toggles in the same order as Checked. The no-modifiers toggle is the one that disables
// the other four.
std::vector<bool> Enabled(const CAssignAShortcutDialg& d) {
  std::vector<bool> out;
  for (int i = 0; i < kShortcutToggleCount; ++i)
    out.push_back(d.Toggle(static_cast<ShortcutToggle>(i))->isEnabled());
  return out;
}

// Each case pairs a modifier byte and a key with its caption. The other tests set Ctrl as 0x01,
// Shift as 0x02, Alt as 0x04 and Win as 0x08, yet the caption names Shift before Ctrl. Bit 0x80
// hides every modifier, so 0x81 gives "A" and 0x8F gives "F1". Key 0xFF adds no key text, so 0x04
// gives "Alt+" and 0x00 gives an empty caption.
TEST(ShortcutCaption, ModifiersInTheirOrderThenTheKey) {
  struct Case {
    uint8_t modifiers, key;
    const char* caption;
  };
  const Case cases[] = {
      {0x03, 'A', "Shift+Ctrl+A"},
      {0x0F, 'A', "Shift+Ctrl+Alt+Win+A"},
      {0x81, 'A', "A"},
      {0x8F, 0x70, "F1"},
      {0x04, 0xFF, "Alt+"},
      {0x00, 0x0D, "Enter"},
      {0x00, 0xFF, ""},
      {0x08, 0xA0, "Win+LShift"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ShortcutCaption(c.modifiers, c.key).toStdString(), c.caption)
        << int(c.modifiers) << " " << int(c.key);
}

// The owner sits away from the screen origin, so a dialog at a default or corner position fails.
// Two pixels of slack absorb rounding when odd sizes are halved.
TEST(ProfileDlg, OpensCentredOnItsOwner) {
  QWidget owner;
  owner.setGeometry(40, 60, 600, 400);
  owner.show();
  CAssignAProgramToExecutonDialg dialog(DefaultSkin(), QString(), &owner);
  RunModal(dialog, [&] {
    EXPECT_LE((dialog.frameGeometry().center() - owner.frameGeometry().center()).manhattanLength(), 2);
    EXPECT_EQ(dialog.size(), dialog.WindowsRect().size());
    Click(dialog.CancelButton());
  });
}

// The first dialog lives in its own scope and ends before the second is built from the same skin.
// An empty shortcut has no modifiers and kNoShortcutKey.
TEST(ShortcutDialog, OpensWithTheButtonsShortcut) {
  const skin::CINIFile ini = DefaultSkin();
  {
    uint8_t modifiers = 0, key = kNoShortcutKey;
    CAssignAShortcutDialg dialog(ini, modifiers, key, nullptr);
    RunModal(dialog, [&] {
      ASSERT_TRUE(dialog.SkinLoaded());
      EXPECT_EQ(Checked(dialog), std::vector<bool>(5, false));
      EXPECT_EQ(Enabled(dialog), std::vector<bool>(5, true));
      EXPECT_EQ(dialog.KeyEdit()->text(), "");
      // The key box can't be typed into; its text comes only from captured key presses.
      EXPECT_TRUE(dialog.KeyEdit()->isReadOnly());
      SaveScreenshot(dialog, "dialog-shortcut-empty");
      Click(dialog.CancelButton());
    });
  }
  // 0x03 is Ctrl (0x01) plus Shift (0x02), seen as the second and third toggles checked.
  uint8_t modifiers = 0x03, key = 'A';
  CAssignAShortcutDialg dialog(ini, modifiers, key, nullptr);
  RunModal(dialog, [&] {
    // No-modifiers, Ctrl, Shift, Alt, Win.
    EXPECT_EQ(Checked(dialog), (std::vector<bool>{false, true, true, false, false}));
    EXPECT_EQ(dialog.KeyEdit()->text(), "A");
    SaveScreenshot(dialog, "dialog-shortcut-ctrl-shift-a");
    Click(dialog.CancelButton());
  });
}

TEST(ShortcutDialog, EnterEscAndSpaceAreCapturedIntoTheKeyBox) {
  uint8_t modifiers = 0, key = kNoShortcutKey;
  CAssignAShortcutDialg dialog(DefaultSkin(), modifiers, key, nullptr);
  // The capture library must sit beside the test binary; every expectation below depends on it.
  ASSERT_TRUE(dialog.KeyCaptureAvailable()) << "KBGetKey.so beside the test";
  // Each key goes to the dialog itself. The dialog must stay open and show the key's name, so
  // Enter and Esc are captured rather than accepting or rejecting.
  const int result = RunModal(dialog, [&] {
    const std::pair<Qt::Key, const char*> keys[] = {
        {Qt::Key_Return, "Enter"}, {Qt::Key_Escape, "Esc"}, {Qt::Key_Space, "Space"}, {Qt::Key_F5, "F5"}};
    for (const auto& [qtKey, name] : keys) {
      QTest::keyClick(&dialog, qtKey);
      Pump();
      EXPECT_TRUE(dialog.isVisible()) << name;
      EXPECT_EQ(dialog.KeyEdit()->text().toStdString(), name);
      if (qtKey == Qt::Key_Return) SaveScreenshot(dialog, "dialog-shortcut-enter-captured");
    }
    // Space on a focused toggle captures too, and presses nothing.
    dialog.Toggle(ShortcutToggle::kCtrl)->setFocus();
    // Space aimed at the focused Ctrl toggle is captured; it doesn't flip the toggle.
    QTest::keyClick(dialog.Toggle(ShortcutToggle::kCtrl), Qt::Key_Space);
    Pump();
    EXPECT_FALSE(dialog.Toggle(ShortcutToggle::kCtrl)->GetCheck());
    EXPECT_EQ(dialog.KeyEdit()->text(), "Space");
    // Q is the last capture, so it is the key OK stores.
    QTest::keyClick(&dialog, Qt::Key_Q);
    Pump();
    EXPECT_EQ(modifiers, 0);  // nothing written before OK
    EXPECT_EQ(key, kNoShortcutKey);
    Click(dialog.OkButton());
  });
  // OK returns kIdOk and only then writes the last captured key, with the untouched modifiers.
  EXPECT_EQ(result, win::kIdOk);
  EXPECT_EQ(key, 'Q');
  EXPECT_EQ(modifiers, 0);
}

TEST(ShortcutDialog, NoModifiersDisablesTheOthersAndKeepsTheirStates) {
  ButtonAssignment button = Button(0, kNoShortcutKey);
  CAssignAShortcutDialg dialog(DefaultSkin(), button.shortcutModifiers, button.shortcutKey, nullptr);
  const int result = RunModal(dialog, [&] {
    Click(dialog.Toggle(ShortcutToggle::kCtrl));
    Click(dialog.Toggle(ShortcutToggle::kAlt));
    // Ctrl (0x01) plus Alt (0x04) gives 0x05.
    EXPECT_EQ(dialog.WorkingModifiers(), 0x05);
    Click(dialog.Toggle(ShortcutToggle::kNoModifiers));
    // The no-modifiers toggle adds bit 0x80 and keeps the Ctrl and Alt bits underneath. They can
    // then come back when it is cleared.
    EXPECT_EQ(dialog.WorkingModifiers(), 0x85);
    EXPECT_EQ(Checked(dialog), (std::vector<bool>{true, true, false, true, false}));
    EXPECT_EQ(Enabled(dialog), (std::vector<bool>{true, false, false, false, false}));
    // A disabled toggle does not answer.
    Click(dialog.Toggle(ShortcutToggle::kShift));
    EXPECT_EQ(dialog.WorkingModifiers(), 0x85);
    QTest::keyClick(&dialog, Qt::Key_B);
    Pump();
    SaveScreenshot(dialog, "dialog-shortcut-no-modifiers");
    Click(dialog.OkButton());
  });
  ASSERT_EQ(result, win::kIdOk);
  // The stored byte keeps the hidden bits, while the caption shows only the key.
  EXPECT_EQ(button.shortcutModifiers, 0x85);
  EXPECT_EQ(button.shortcutKey, 'B');
  EXPECT_EQ(ShortcutCaption(button.shortcutModifiers, button.shortcutKey), "B");

  // Clearing the no-modifiers toggle brings the kept modifiers back.
  CAssignAShortcutDialg again(DefaultSkin(), button.shortcutModifiers, button.shortcutKey, nullptr);
  RunModal(again, [&] {
    // The second dialog reads 0x85 back and opens with the four modifier toggles already disabled.
    EXPECT_EQ(Enabled(again), (std::vector<bool>{true, false, false, false, false}));
    Click(again.Toggle(ShortcutToggle::kNoModifiers));
    EXPECT_EQ(Checked(again), (std::vector<bool>{false, true, false, true, false}));
    EXPECT_EQ(Enabled(again), std::vector<bool>(5, true));
    Click(again.OkButton());
  });
  // Clearing only bit 0x80 leaves 0x05, which is now printed as Ctrl+Alt+B.
  EXPECT_EQ(button.shortcutModifiers, 0x05);
  EXPECT_EQ(ShortcutCaption(button.shortcutModifiers, button.shortcutKey), "Ctrl+Alt+B");
}

TEST(ShortcutDialog, CancelLeavesTheButtonAsItWas) {
  // The record carries a program path as well, so the byte comparison also catches a cancel that
  // touches the path.
  const ButtonAssignment before = Button(0x02, 'Z', u"/usr/bin/true");
  ButtonAssignment button = before;
  CAssignAShortcutDialg dialog(DefaultSkin(), button.shortcutModifiers, button.shortcutKey, nullptr);
  const int result = RunModal(dialog, [&] {
    // Win, no-modifiers and a captured K all change the dialog's working state. Cancel must write
    // none of it back.
    Click(dialog.Toggle(ShortcutToggle::kWin));
    Click(dialog.Toggle(ShortcutToggle::kNoModifiers));
    QTest::keyClick(&dialog, Qt::Key_K);
    Pump();
    EXPECT_EQ(dialog.KeyEdit()->text(), "K");
    Click(dialog.CancelButton());
  });
  EXPECT_EQ(result, win::kIdCancel);
  EXPECT_TRUE(SameBytes(button, before));
}

TEST(ShortcutDialog, WithoutKeyCaptureEnterEscAndSpaceStillEndNothing) {
  uint8_t modifiers = 0, key = kNoShortcutKey;
  CAssignAShortcutDialg dialog(DefaultSkin(), modifiers, key, nullptr);
  // The library's state is one per process: switched off from here, the
  // keys reach the dialog as they would without the library.
  KeyCaptureLibrary library;
  // Loading the library here gives the test its own handle to the shared per-process state. That
  // handle is used to switch capture off while the dialog runs.
  ASSERT_TRUE(LoadKeyCaptureLibrary(library));
  const int result = RunModal(dialog, [&] {
    library.setHookStatus(0);
    CBitmapBtn* ctrl = dialog.Toggle(ShortcutToggle::kCtrl);
    ctrl->setFocus();
    // Each key goes press then release through sendEvent, both to the focused toggle and to the
    // dialog. Each widget receives it directly, whatever has focus.
    for (Qt::Key qtKey : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape, Qt::Key_Space, Qt::Key_Cancel}) {
      for (QWidget* to : {static_cast<QWidget*>(ctrl), static_cast<QWidget*>(&dialog)}) {
        QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, qtKey, Qt::NoModifier);
        QApplication::sendEvent(to, &press);
        QApplication::sendEvent(to, &release);
      }
      Pump();
      EXPECT_TRUE(dialog.isVisible()) << qtKey;
    }
    EXPECT_FALSE(ctrl->GetCheck());  // Space pressed no toggle
    EXPECT_EQ(dialog.WorkingModifiers(), 0);
    EXPECT_EQ(dialog.KeyEdit()->text(), "");  // and nothing was captured
    Click(dialog.CancelButton());
  });
  EXPECT_EQ(result, win::kIdCancel);
  // The test's handle is freed only after the dialog has ended.
  FreeKeyCaptureLibrary(library);
}

TEST(ShortcutDialog, OnlyOkAndCancelEndIt) {
  uint8_t modifiers = 0, key = kNoShortcutKey;
  CAssignAShortcutDialg dialog(DefaultSkin(), modifiers, key, nullptr);
  const int result = RunModal(dialog, [&] {
    // The window manager's close (Alt+F4) and a reject are refused.
    EXPECT_FALSE(dialog.close());
    // reject() is what Esc calls in a plain QDialog; this dialog must stay visible after it.
    dialog.reject();
    Pump();
    EXPECT_TRUE(dialog.isVisible());
    Click(dialog.CancelButton());
  });
  // Only the Cancel click ended the dialog, which gives kIdCancel.
  EXPECT_EQ(result, win::kIdCancel);
}

TEST(ShortcutDialog, WithoutItsSkinItCanStillBeClosed) {
  testing::EmptySkin empty;
  ButtonAssignment button = Button(0x01, 'C');
  const ButtonAssignment before = button;
  CAssignAShortcutDialg dialog(empty.Ini(), button.shortcutModifiers, button.shortcutKey, nullptr);
  const int result = RunModal(dialog, [&] {
    // Without its skin the dialog has no OK button, so the window close is the only way out. That
    // close ends it as a cancel and leaves the record unchanged.
    EXPECT_FALSE(dialog.SkinLoaded());
    EXPECT_EQ(dialog.OkButton(), nullptr);
    dialog.close();
  });
  EXPECT_EQ(result, win::kIdCancel);
  EXPECT_TRUE(SameBytes(button, before));
}

// Checks that ending the dialog restores ordinary key delivery: a fresh line edit must receive
// typed text.
TEST(ShortcutDialog, KeysGoBackToTheApplicationWhenItEnds) {
  uint8_t modifiers = 0, key = kNoShortcutKey;
  {
    CAssignAShortcutDialg dialog(DefaultSkin(), modifiers, key, nullptr);
    RunModal(dialog, [&] { Click(dialog.OkButton()); });
  }
  QLineEdit edit;
  edit.show();
  QTest::keyClicks(&edit, "ab");
  EXPECT_EQ(edit.text(), "ab");
}

TEST(AssignShortcut, WritesOnlyTheShortcutBytesOnOk) {
  ButtonAssignment button = Button(0, kNoShortcutKey, u"/opt/x");
  // AssignShortcut runs its own modal loop. The zero timer fires inside that loop, where the
  // dialog is the active modal widget.
  QTimer::singleShot(0, [] {
    auto* dialog = qobject_cast<CAssignAShortcutDialg*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    Click(dialog->Toggle(ShortcutToggle::kShift));
    QTest::keyClick(dialog, Qt::Key_Escape);
    Pump();
    Click(dialog->OkButton());
  });
  ButtonAssignment expected = button;
  // Shift is 0x02 and Esc is captured as 0x1B. The path /opt/x must come through unchanged.
  expected.shortcutModifiers = 0x02;
  expected.shortcutKey = 0x1B;
  EXPECT_TRUE(AssignShortcut(DefaultSkin(), button, nullptr));
  EXPECT_TRUE(SameBytes(button, expected));
}

TEST(ProgramDialog, ATypedPathIsStoredOnOk) {
  ButtonAssignment button = Button(0, kNoShortcutKey, u"/usr/bin/old");
  QTimer::singleShot(0, [] {
    auto* dialog = qobject_cast<CAssignAProgramToExecutonDialg*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    QLineEdit* edit = dialog->PathEdit();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), "/usr/bin/old");
    // The old path opens fully selected, so the typed text replaces it instead of being appended.
    EXPECT_EQ(edit->selectedText(), "/usr/bin/old");
    // Typing replaces the selected old path.
    QTest::keyClicks(edit, "/usr/local/bin/game --fast");
    EXPECT_EQ(dialog->Path(), "/usr/local/bin/game --fast");
    SaveScreenshot(*dialog, "dialog-program");
    Click(dialog->OkButton());
  });
  EXPECT_TRUE(AssignProgram(DefaultSkin(), button, nullptr));
  EXPECT_EQ(button.programPath.get(), u"/usr/local/bin/game --fast");
}

TEST(ProgramDialog, CancelLeavesTheButtonAsItWas) {
  const ButtonAssignment before = Button(0x03, 'A', u"/usr/bin/old");
  ButtonAssignment button = before;
  QTimer::singleShot(0, [] {
    auto* dialog = qobject_cast<CAssignAProgramToExecutonDialg*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    QTest::keyClicks(dialog->PathEdit(), "/bin/sh");
    Click(dialog->CancelButton());
  });
  // AssignProgram reports false on Cancel, and the typed /bin/sh is never stored.
  EXPECT_FALSE(AssignProgram(DefaultSkin(), button, nullptr));
  EXPECT_TRUE(SameBytes(button, before));
}

TEST(ProgramDialog, ThePathBoxRefusesThe260thCharacter) {
  CAssignAProgramToExecutonDialg dialog(DefaultSkin(), QString(), nullptr);
  RunModal(dialog, [&] {
    QLineEdit* edit = dialog.PathEdit();
    ASSERT_NE(edit, nullptr);
    // With 258 characters and then "bcd", only "b" fits to reach 259, the field's limit. So the
    // path ends in "ab".
    edit->setText(QString(258, QChar('a')));
    // end(false) puts the cursor after the text without selecting it, so the keys append rather
    // than replace.
    edit->end(false);
    QTest::keyClicks(edit, "bcd");
    EXPECT_EQ(dialog.Path().size(), 259);
    EXPECT_TRUE(dialog.Path().endsWith("ab"));
    Click(dialog.OkButton());
  });
  // A path given longer than the field is cut to what the record holds.
  CAssignAProgramToExecutonDialg longer(DefaultSkin(), QString(300, QChar('x')), nullptr);
  // A 300-character path given at construction is cut to 259 as well.
  EXPECT_EQ(longer.Path().size(), 259);
}

TEST(ProgramDialog, BrowsingPicksAnExecutableFile) {
  qm27::testing::TempFolder folder;
  const std::filesystem::path program = folder.path() / "game";
  std::ofstream(program) << "#!/bin/sh\n";
  // owner_all makes the script executable, so the file dialog's Executable filter lists it.
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  const QString programPath = QString::fromStdString(program.string());

  ButtonAssignment button = Button(0, kNoShortcutKey, u"");
  QStringList filters;
  // Two nested zero timers are used. The outer one fires in AssignProgram's loop and finds the
  // program dialog. The inner one is queued before Browse is clicked, so it fires inside the file
  // dialog's own modal loop.
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<CAssignAProgramToExecutonDialg*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    QTimer::singleShot(0, [&] {
      auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!files) {
        ADD_FAILURE() << "no file dialog";
        return;
      }
      filters = files->nameFilters();
      EXPECT_TRUE(files->filter().testFlag(QDir::Executable));
      files->selectFile(programPath);
      // accept is invoked through the meta-object, so the selection is taken as if confirmed.
      QMetaObject::invokeMethod(files, "accept");
    });
    Click(dialog->BrowseButton());
    EXPECT_EQ(dialog->PathEdit()->text(), programPath);
    Click(dialog->OkButton());
  });
  EXPECT_TRUE(AssignProgram(DefaultSkin(), button, nullptr));
  // The filters captured inside the file dialog are checked only after every dialog has ended.
  EXPECT_EQ(filters, QStringList{"executable files(*)"});
  EXPECT_EQ(QString::fromStdU16String(button.programPath.get()), programPath);
}

}  // namespace
}  // namespace qm27
