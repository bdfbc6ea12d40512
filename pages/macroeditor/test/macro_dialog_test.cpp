// The macro manager on the default skin, driven with real clicks and keys:
// keys arrive through the capture library loaded from beside the test,
// mouse buttons from clicks on the dialog's background. Checked against
// the macros the dialog holds and the store it writes on OK.
#include "qm27/macroeditor/macro_dialog.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMessageBox>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <fstream>
#include <functional>
#include <vector>

#include "qm27/buttons/button_catalogue.h"
#include "qm27/controls/bitmap_btn.h"
#include "qm27/controls/list_box_ex.h"
#include "qm27/lang/language_strings.h"
#include "qm27/macroeditor/macro_recording.h"
#include "qm27/pagehost/test_application.h"
#include "qm27/pagehost/testsupport.h"

namespace qm27 {
namespace {

using testing::Click;
using testing::Pump;
using Steps = std::function<void(CMacroDialog&)>;
using Event = std::pair<int, int>;  // key code, released

// The result a dialog is closed with when it is still open after the steps or at the 20 s guard.
// It is distinct from the OK and cancel results that the tests compare against.
constexpr int kGuardResult = -1;

// Macros with names and, optionally, events.
tagMACROINFO Macro(std::u16string_view name, std::vector<Event> events = {}) {
  // Each (code, released) pair goes into the slot at the current eventCount and is then counted.
  // Delays stay as NewMacro left them, so tests set them afterwards by index.
  tagMACROINFO macro = NewMacro(name);
  for (const auto& [code, up] : events) {
    MacroEvent& e = macro.events[macro.eventCount.get()];
    e.keyCode = static_cast<uint8_t>(code);
    e.isKeyUp = static_cast<uint8_t>(up);
    macro.eventCount.set(macro.eventCount.get() + 1);
  }
  return macro;
}

// Leaves out delays, so comparisons cover only codes and press or release.
std::vector<Event> EventsOf(const tagMACROINFO& macro) {
  std::vector<Event> events;
  for (size_t i = 0; i < EventCount(macro); ++i)
    events.emplace_back(macro.events[i].keyCode, macro.events[i].isKeyUp);
  return events;
}

std::vector<QString> Rows(const CListBoxEx* list) {
  std::vector<QString> rows;
  for (int i = 0; i < list->count(); ++i) rows.push_back(list->item(i)->text());
  return rows;
}

// Per-row item data. The tests read 3 as a press, 2 as a release and 4 as a delay row.
std::vector<int> RowTypes(const CListBoxEx* list) {
  std::vector<int> types;
  for (int i = 0; i < list->count(); ++i) types.push_back(list->ItemData(i));
  return types;
}

// Writes a language file whose new-macro base text is `base` and loads it.
void LoadLanguage(const std::filesystem::path& folder, const std::string& base) {
  // The file holds only the one string that serves as the base of new macro names.
  const auto path = folder / "Language.xml";
  std::ofstream(path)
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Language><BMPMENU><MINOR_FUN_MACRO_ITEM>" << base
      << "</MINOR_FUN_MACRO_ITEM></BMPMENU></Language>\n";
  // ASSERT in a void helper returns only from this helper. The calling test carries on, with the
  // failure recorded.
  ASSERT_TRUE(lang::LoadLanguageStrings(path));
}

// Once the next modal window over the dialog is up, `answer` acts on it.
// Returns a flag that tells whether one came up.
std::shared_ptr<QString> AnswerNextModal(QWidget* under, std::function<void(QWidget*)> answer) {
  // The returned string stays empty unless a different modal window is up when the timer fires. A
  // message box records its text, a page dialog its skin section.
  auto seen = std::make_shared<QString>();
  // A zero-delay timer runs on the next event-loop turn. That turn is the modal's own loop once
  // the following click opens it, so callers arm this before the click.
  QTimer::singleShot(0, [under, answer, seen] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal == under) return;
    if (auto* box = qobject_cast<QMessageBox*>(modal))
      *seen = box->text();
    else if (auto* dialog = qobject_cast<CPageDialog*>(modal))
      *seen = QString::fromStdString(dialog->Section());
    answer(modal);
  });
  return seen;
}

void CloseWithOk(QWidget* modal) {
  // Message boxes are accepted directly. Page dialogs are closed by clicking their skinned OK, so
  // their own OK handling runs.
  if (auto* box = qobject_cast<QMessageBox*>(modal)) {
    box->accept();
    return;
  }
  auto* dialog = qobject_cast<CPageDialog*>(modal);
  ASSERT_NE(dialog, nullptr);
  ASSERT_NE(dialog->OkButton(), nullptr);
  QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
}

// A point of the dialog's background: inside its shape, on no control.
QPoint BackgroundPoint(const CMacroDialog& dialog) {
  // Scans from the centre towards the lower right on a 4 px grid, staying 20 px inside the edges.
  // A null point means nothing was found, and the callers assert on that.
  for (int y = dialog.height() / 2; y < dialog.height() - 20; y += 4)
    for (int x = dialog.width() / 2; x < dialog.width() - 20; x += 4)
      if (!dialog.childAt(x, y)) return {x, y};
  return {};
}

class MacroDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The memory is process-wide, so it is reset here; otherwise one test's last key would filter
    // the next test's first one.
    macroeditor::ProcessRecordingMemory() = {};
    // The fake clock returns `now_`, so tests advance it between keys to produce exact delays.
    macroeditor::SetTickSource([this] { return now_; });
    // Default profiles assign no macro to any button, so every macro counts as unused unless a
    // test marks one.
    for (int slot = 0; slot < kProfileCount; ++slot)
      profiles_[static_cast<size_t>(slot)] = DefaultProfile(slot);
    LoadLanguage(folder_.path(), "Macro ");
    owner_.resize(960, 620);
    owner_.show();
  }
  // Restores the real clock before the fixture, which the lambda captures, is destroyed.
  void TearDown() override { macroeditor::SetTickSource({}); }

  void Store(std::initializer_list<tagMACROINFO> macros) {
    BuildMacroStore(store_, std::vector<tagMACROINFO>(macros));
  }

  // Opens the dialog on macro `index`, runs `steps` once it is up and
  // returns how it ended; a dialog still open after the steps is closed
  // with kGuardResult (and the test fails when `mustEnd`).
  int Run(int index, const Steps& steps, bool mustEnd = true) {
    // The dialog works on `store_`, which is written only when it ends with OK. The skin and the
    // profiles come in here too.
    CMacroDialog dialog(testing::DefaultSkin(), store_, index, profiles_, &owner_);
    // With the dialog as context, the timer fires once DoModal's loop is running, that is, once
    // the dialog is up.
    QTimer::singleShot(0, &dialog, [&] {
      EXPECT_TRUE(dialog.SkinLoaded());
      EXPECT_TRUE(dialog.KeyCaptureLoaded()) << "KBGetKey.so beside the test";
      // Without a loaded skin the name list is null, and the steps are skipped.
      if (dialog.NameList()) steps(dialog);
      if (dialog.isVisible()) {
        EXPECT_FALSE(mustEnd) << "the dialog is still open";
        // Ending the dialog here makes DoModal return kGuardResult instead of waiting.
        dialog.done(kGuardResult);
      }
    });
    // A dialog left open (a modal nobody answers) fails the test instead of
    // hanging the run.
    QTimer guard;
    // Ends the stacked modal windows from the top down until none is left. Each `done` lets one
    // nested loop return.
    QObject::connect(&guard, &QTimer::timeout, [] {
      ADD_FAILURE() << "a dialog was still open after 20 s";
      while (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
        modal->done(kGuardResult);
    });
    guard.start(20000);
    return dialog.DoModal();
  }

  // Sent straight to the dialog rather than to the focused widget. `autoRepeat` marks the repeated
  // press of a held key.
  static void Key(CMacroDialog& d, Qt::Key key, bool release = false, bool autoRepeat = false) {
    QKeyEvent event(release ? QEvent::KeyRelease : QEvent::KeyPress, key, Qt::NoModifier, QString(),
                    autoRepeat);
    QApplication::sendEvent(&d, &event);
  }
  static void ClickRow(CListBoxEx* list, int row) {
    // Clicks the centre of the row in viewport coordinates. Pump then lets the queued handling run
    // before the test checks anything.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
    Pump();
  }
  static void Rename(CListBoxEx* list, int row, const QString& name) {
    ClickRow(list, row);
    // The first click selects the row, the double click opens its editor, and Return commits the
    // typed name.
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
    Pump();
    ASSERT_NE(list->Editor(), nullptr);
    QTest::keyClicks(list->Editor(), name);
    QTest::keyClick(list->Editor(), Qt::Key_Return);
    Pump();
  }
  static void SetLoopText(CMacroDialog& d, const QString& text) {
    // Select-all and Backspace empty the field first. Every typed character then counts as an
    // edit, so intermediate values pass through the dialog too.
    d.LoopCountField()->selectAll();
    QTest::keyClick(d.LoopCountField(), Qt::Key_Backspace);
    QTest::keyClicks(d.LoopCountField(), text);
  }

  int64_t now_ = 100000;
  testing::TempFolder folder_;
  QWidget owner_;
  // Value-initialised here, then filled with default profiles in SetUp.
  ProfileSet profiles_{};
  MacroStore store_{};
};

TEST_F(MacroDialogTest, OpensWithTheCurrentMacroShown) {
  tagMACROINFO second = Macro(u"Two", {{'A', 0}, {'A', 1}});
  // This delay belongs to event 0, so it shows as a delay row between the press and the release.
  second.events[0].delayMs.set(120);
  second.loopEnabled.set(1);
  second.loopCount.set(9);
  Store({Macro(u"One"), second});
  Run(1, [](CMacroDialog& d) {
    EXPECT_EQ(Rows(d.NameList()), (std::vector<QString>{"One", "Two"}));
    EXPECT_EQ(d.NameList()->currentRow(), 1);
    EXPECT_EQ(Rows(d.SequenceList()), (std::vector<QString>{"A", "120 ms", "A"}));
    EXPECT_EQ(RowTypes(d.SequenceList()), (std::vector<int>{3, 4, 2}));  // down, delay, up
    // The last row is current.
    EXPECT_EQ(d.SequenceList()->currentRow(), 2);
    EXPECT_TRUE(d.LoopSwitch()->GetCheck());
    EXPECT_FALSE(d.DelaySwitch()->GetCheck());
    EXPECT_EQ(d.LoopCountField()->text(), "9");
    EXPECT_TRUE(d.StartButton()->isVisible());
    EXPECT_FALSE(d.StopButton()->isVisible());
    Click(d.CancelButton());
  });
}

TEST_F(MacroDialogTest, StartAndStopSwitchWhatCanBeUsed) {
  Store({Macro(u"One", {{'Q', 0}})});
  // While recording, only the delay switch and the sequence list stay usable. Start also empties
  // the selected macro's events.
  Run(0, [](CMacroDialog& d) {
    Click(d.StartButton());
    EXPECT_TRUE(d.IsRecording());
    EXPECT_FALSE(d.StartButton()->isVisible());
    EXPECT_TRUE(d.StopButton()->isVisible());
    for (QWidget* off :
         std::initializer_list<QWidget*>{d.NewButton(), d.DeleteButton(), d.OkButton(), d.CancelButton(),
                                         d.NameList(), d.LoopSwitch(), d.LoopCountField()})
      EXPECT_FALSE(off->isEnabled()) << off->metaObject()->className();
    EXPECT_TRUE(d.DelaySwitch()->isEnabled());
    EXPECT_TRUE(d.SequenceList()->isEnabled());
    EXPECT_EQ(d.SequenceList()->count(), 0);  // a new recording starts empty
    EXPECT_EQ(d.Macros()[0].eventCount.get(), 0u);

    Click(d.StopButton());
    EXPECT_FALSE(d.IsRecording());
    EXPECT_TRUE(d.StartButton()->isVisible());
    EXPECT_FALSE(d.StopButton()->isVisible());
    EXPECT_TRUE(d.NameList()->isEnabled());
    EXPECT_TRUE(d.OkButton()->isEnabled());
    Click(d.CancelButton());
  });
}

TEST_F(MacroDialogTest, StartWithoutASelectedMacroDoesNotRecord) {
  Store({Macro(u"One")});
  // Index -1 opens with no macro selected, so Start has nothing to record into.
  Run(-1, [](CMacroDialog& d) {
    Click(d.StartButton());
    EXPECT_FALSE(d.IsRecording());
    EXPECT_TRUE(d.StartButton()->isVisible());
    EXPECT_TRUE(d.NewButton()->isEnabled());
    Key(d, Qt::Key_A);  // keys reach the dialog as keys: nothing recorded
    EXPECT_EQ(d.Macros()[0].eventCount.get(), 0u);
    Click(d.CancelButton());
  });
}

TEST_F(MacroDialogTest, AHeldKeyStoresOnePress) {
  Store({Macro(u"One")});
  // Auto-repeated presses match the last stored code and flags and are dropped. The press after
  // the release differs from the last flags, so it is stored again.
  Run(0, [](CMacroDialog& d) {
    Click(d.StartButton());
    Key(d, Qt::Key_A);
    Key(d, Qt::Key_A, false, true);
    Key(d, Qt::Key_A, false, true);
    Key(d, Qt::Key_A, true);
    Key(d, Qt::Key_A);
    Key(d, Qt::Key_A, true);
    Click(d.StopButton());
    EXPECT_EQ(EventsOf(d.Macros()[0]), (std::vector<Event>{{'A', 0}, {'A', 1}, {'A', 0}, {'A', 1}}));
    EXPECT_EQ(Rows(d.SequenceList()), (std::vector<QString>{"A", "A", "A", "A"}));
    EXPECT_EQ(RowTypes(d.SequenceList()), (std::vector<int>{3, 2, 3, 2}));
    Click(d.OkButton());
  });
  EXPECT_EQ(EventsOf(store_.macros[0]).size(), 4u);
}

TEST_F(MacroDialogTest, TheRepeatFilterReachesAcrossOpenings) {
  Store({Macro(u"One"), Macro(u"Two")});
  // The first recording stops with B still down.
  EXPECT_EQ(Run(0,
                [](CMacroDialog& d) {
                  Click(d.StartButton());
                  Key(d, Qt::Key_B);
                  Click(d.StopButton());
                  Click(d.OkButton());
                }),
            win::kIdOk);
  EXPECT_EQ(EventsOf(store_.macros[0]), (std::vector<Event>{{'B', 0}}));
  EXPECT_EQ(Run(1,
                [](CMacroDialog& d) {
                  Click(d.StartButton());
                  Key(d, Qt::Key_B, false, true);  // still held: the same press again
                  Key(d, Qt::Key_B, true);
                  Key(d, Qt::Key_B);
                  Click(d.StopButton());
                  Click(d.OkButton());
                }),
            win::kIdOk);
  // The repeated press is dropped, so this macro begins with a release.
  EXPECT_EQ(EventsOf(store_.macros[1]), (std::vector<Event>{{'B', 1}, {'B', 0}}));
}

TEST_F(MacroDialogTest, DelaysOnAndOff) {
  tagMACROINFO old = Macro(u"One", {{'Z', 0}});
  old.events[0].delayMs.set(900);
  Store({old});
  Run(0, [this](CMacroDialog& d) {
    // Off: no delays written, no delay rows, and the old one is gone.
    Click(d.StartButton());
    Key(d, Qt::Key_C);
    now_ += 400;
    Key(d, Qt::Key_C, true);
    Click(d.StopButton());
    EXPECT_EQ(d.Macros()[0].events[0].delayMs.get(), 0);
    EXPECT_EQ(Rows(d.SequenceList()), (std::vector<QString>{"C", "C"}));

    Click(d.DelaySwitch());
    EXPECT_TRUE(d.DelaySwitch()->GetCheck());
    EXPECT_EQ(d.Macros()[0].recordDelays.get(), 1u);
    Click(d.StartButton());
    now_ += 5000;
    // The count is still 0 here, so there is no previous event to give a delay to.
    Key(d, Qt::Key_D);  // no delay before the first event
    now_ += 250;
    Key(d, Qt::Key_D, true);
    Key(d, Qt::Key_E);  // within the same tick: delay 0, no row
    now_ += 70000;
    Key(d, Qt::Key_E, true);
    Click(d.StopButton());
    const tagMACROINFO& m = d.Macros()[0];
    EXPECT_EQ(EventsOf(m), (std::vector<Event>{{'D', 0}, {'D', 1}, {'E', 0}, {'E', 1}}));
    // Gaps: 250 goes onto event 0, 0 onto event 1 (no row), and 70000 onto event 2, cut to 65535.
    // Event 3 keeps 0 because nothing follows it.
    EXPECT_EQ(m.events[0].delayMs.get(), 250);
    EXPECT_EQ(m.events[1].delayMs.get(), 0);
    EXPECT_EQ(m.events[2].delayMs.get(), 65535);
    EXPECT_EQ(m.events[3].delayMs.get(), 0);
    EXPECT_EQ(Rows(d.SequenceList()), (std::vector<QString>{"D", "250 ms", "D", "E", "65535 ms", "E"}));
    Click(d.OkButton());
  });
  EXPECT_EQ(store_.macros[0].events[2].delayMs.get(), 65535);
  EXPECT_EQ(store_.macros[0].recordDelays.get(), 1u);
}

TEST_F(MacroDialogTest, EnterAndEscAreRecordedAndDoNotCloseTheDialog) {
  Store({Macro(u"One")});
  // Keys never close the dialog, so only the guard result can end this run, and the store stays as
  // it was.
  const int result = Run(
      0,
      [](CMacroDialog& d) {
        Click(d.StartButton());
        QTest::keyClick(&d, Qt::Key_Return);
        QTest::keyClick(&d, Qt::Key_Escape);
        QTest::keyClick(&d, Qt::Key_Space);
        EXPECT_TRUE(d.isVisible());
        Click(d.StopButton());
        EXPECT_EQ(EventsOf(d.Macros()[0]),
                  (std::vector<Event>{{0x0D, 0}, {0x0D, 1}, {0x1B, 0}, {0x1B, 1}, {0x20, 0}, {0x20, 1}}));
        EXPECT_EQ(Rows(d.SequenceList()),
                  (std::vector<QString>{"Enter", "Enter", "Esc", "Esc", "Space", "Space"}));
        // Not recording, they still neither press OK nor cancel.
        QTest::keyClick(&d, Qt::Key_Return);
        QTest::keyClick(&d, Qt::Key_Escape);
        QTest::keyClick(d.NameList(), Qt::Key_Return);
        QTest::keyClick(d.OkButton(), Qt::Key_Space);
        Pump();
        EXPECT_TRUE(d.isVisible());
        // `close()` returns false, so even a close request is refused.
        EXPECT_FALSE(d.close());
      },
      false);
  EXPECT_EQ(result, kGuardResult);
  EXPECT_EQ(store_.macroCount.get(), 1u);
  EXPECT_EQ(store_.macros[0].eventCount.get(), 0u);  // never confirmed
}

TEST_F(MacroDialogTest, ClicksOnTheBackgroundAreRecordedWhileRecording) {
  Store({Macro(u"One")});
  Run(0, [](CMacroDialog& d) {
    // A point on no control, so the click reaches the dialog itself rather than a child.
    const QPoint spot = BackgroundPoint(d);
    ASSERT_FALSE(spot.isNull());
    QTest::mouseClick(&d, Qt::RightButton, {}, spot);  // not recording: nothing
    Click(d.StartButton());
    const QPoint where = d.pos();
    QTest::mouseClick(&d, Qt::RightButton, {}, spot);
    QTest::mouseClick(&d, Qt::LeftButton, {}, spot);
    QTest::mouseClick(&d, Qt::MiddleButton, {}, spot);
    // An unchanged position shows that background clicks while recording do not drag the dialog.
    EXPECT_EQ(d.pos(), where);
    Click(d.StopButton());
    // Right, left and middle buttons are stored as codes 2, 1 and 4.
    EXPECT_EQ(EventsOf(d.Macros()[0]), (std::vector<Event>{{2, 0}, {2, 1}, {1, 0}, {1, 1}, {4, 0}, {4, 1}}));
    EXPECT_EQ(Rows(d.SequenceList()),
              (std::vector<QString>{"RButton", "RButton", "LButton", "LButton", "MButton", "MButton"}));
    Click(d.OkButton());
  });
  EXPECT_EQ(EventsOf(store_.macros[0]).front(), (Event{2, 0}));
}

TEST_F(MacroDialogTest, ARenameDifferingOnlyInCaseIsRefused) {
  Store({Macro(u"Alpha"), Macro(u"Beta")});
  Run(1, [this](CMacroDialog& d) {
    // The list takes the case-only clash at first. The check runs when OK is clicked: it raises
    // the rename warning, restores the old name, keeps the dialog open and writes nothing.
    Rename(d.NameList(), 1, "aLPHA");
    EXPECT_EQ(d.NameList()->item(1)->text(), "aLPHA");
    const auto warning = AnswerNextModal(&d, CloseWithOk);
    Click(d.OkButton());
    EXPECT_EQ(*warning, "MacroListRenameWarningDialog");
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.NameList()->item(1)->text(), "Beta");
    EXPECT_EQ(d.NameList()->currentRow(), 1);
    EXPECT_EQ(store_.macros[1].name.get(), u"Beta");

    Rename(d.NameList(), 1, "Gamma");
    Click(d.OkButton());
  });
  EXPECT_EQ(store_.macros[1].name.get(), u"Gamma");
  EXPECT_EQ(store_.macros[0].name.get(), u"Alpha");
}

TEST_F(MacroDialogTest, NamesThatAlreadyClashAreNoConflictUntilRenamed) {
  // Names that already clash in case are not checked while unchanged, so switching rows and OK
  // both go through.
  Store({Macro(u"Same"), Macro(u"SAME")});
  Run(1, [](CMacroDialog& d) {
    ClickRow(d.NameList(), 0);
    EXPECT_EQ(d.CurrentIndex(), 0);
    Click(d.OkButton());
  });
  EXPECT_EQ(store_.macroCount.get(), 2u);
}

TEST_F(MacroDialogTest, ARenameConflictStopsTheSwitchesAndStart) {
  Store({Macro(u"Alpha"), Macro(u"Beta", {{'A', 0}})});
  struct Case {
    const char* name;
    std::function<CBitmapBtn*(CMacroDialog&)> button;
  };
  const Case cases[] = {{"delay switch", [](CMacroDialog& d) { return d.DelaySwitch(); }},
                        {"loop switch", [](CMacroDialog& d) { return d.LoopSwitch(); }},
                        {"start", [](CMacroDialog& d) { return d.StartButton(); }}};
  // Each of the three buttons runs the rename check first and, on a clash, skips its own effect:
  // both switches stay off, no recording starts, and the macro keeps its one event.
  Run(1, [&](CMacroDialog& d) {
    for (const Case& c : cases) {
      Rename(d.NameList(), 1, "ALPHA");
      const auto warning = AnswerNextModal(&d, CloseWithOk);
      Click(c.button(d));
      EXPECT_EQ(*warning, "MacroListRenameWarningDialog") << c.name;
      EXPECT_EQ(d.NameList()->item(1)->text(), "Beta") << c.name;
      EXPECT_FALSE(d.DelaySwitch()->GetCheck()) << c.name;
      EXPECT_FALSE(d.LoopSwitch()->GetCheck()) << c.name;
      EXPECT_FALSE(d.IsRecording()) << c.name;
      EXPECT_EQ(d.Macros()[1].eventCount.get(), 1u) << c.name;
    }
    Click(d.CancelButton());
  });
}

TEST_F(MacroDialogTest, ChoosingAnotherRowKeepsARename) {
  Store({Macro(u"Alpha"), Macro(u"Beta")});
  Run(0, [](CMacroDialog& d) {
    // Moving to another row keeps the rename in the dialog's working copy. Cancel then drops it,
    // as the store check shows.
    Rename(d.NameList(), 0, "First");
    ClickRow(d.NameList(), 1);
    EXPECT_EQ(d.CurrentIndex(), 1);
    EXPECT_EQ(d.Macros()[0].name.get(), u"First");
    Click(d.CancelButton());
  });
  EXPECT_EQ(store_.macros[0].name.get(), u"Alpha");  // cancelled
}

TEST_F(MacroDialogTest, NewAfterT1AndT3IsNamedT3Plus) {
  LoadLanguage(folder_.path(), "T");
  // With base "T" and two macros the new name is "T3". That already exists, so it becomes "T3+".
  Store({Macro(u"T1"), Macro(u"T3")});
  Run(0, [](CMacroDialog& d) {
    Click(d.NewButton());
    EXPECT_EQ(Rows(d.NameList()), (std::vector<QString>{"T1", "T3", "T3+"}));
    EXPECT_EQ(d.CurrentIndex(), 2);
    EXPECT_EQ(d.NameList()->EditingRow(), 2);  // ready to be renamed
    EXPECT_EQ(d.LoopCountField()->text(), "1");
    EXPECT_EQ(d.SequenceList()->count(), 0);
    // The editor is still open on the new row, so these keys go straight into it, and OK commits
    // them as the name.
    QTest::keyClicks(d.NameList()->Editor(), "Combo");
    Click(d.OkButton());
  });
  ASSERT_EQ(store_.macroCount.get(), 3u);
  EXPECT_EQ(store_.macros[2].name.get(), u"Combo");
  EXPECT_EQ(store_.macros[2].loopCount.get(), 1u);
}

TEST_F(MacroDialogTest, NewWithFortyMacrosDoesNothing) {
  std::vector<tagMACROINFO> forty;
  // Forty macros, a count at which New adds nothing.
  for (int i = 0; i < 40; ++i) forty.push_back(Macro(QString::number(i).toStdU16String()));
  BuildMacroStore(store_, forty);
  Run(5, [](CMacroDialog& d) {
    Click(d.NewButton());
    EXPECT_EQ(d.NameList()->count(), 40);
    EXPECT_EQ(d.Macros().size(), 40u);
    Click(d.CancelButton());
  });
}

TEST_F(MacroDialogTest, DeletingTheOnlyMacroLeavesNothingSelected) {
  tagMACROINFO only = Macro(u"Only", {{'A', 0}});
  only.loopEnabled.set(1);
  only.recordDelays.set(1);
  Store({only});
  Run(0, [](CMacroDialog& d) {
    // The switches keep the state they had, even with nothing selected.
    Click(d.DeleteButton());
    EXPECT_EQ(d.NameList()->count(), 0);
    EXPECT_EQ(d.CurrentIndex(), -1);
    EXPECT_EQ(d.SequenceList()->count(), 0);
    EXPECT_TRUE(d.LoopSwitch()->GetCheck());  // as they were
    EXPECT_TRUE(d.DelaySwitch()->GetCheck());
    Click(d.OkButton());
  });
  EXPECT_EQ(store_.macroCount.get(), 0u);
  // The store equals a zero-initialised one byte for byte, so deleting clears the freed slot
  // entirely.
  EXPECT_EQ(testing::ChangedBytes(MacroStore{}, store_), "");
}

TEST_F(MacroDialogTest, DeletingAMacroAnotherProfileUsesIsRefused) {
  Store({Macro(u"A"), Macro(u"B"), Macro(u"C")});
  // Profile 3, button 6 points at macro index 1, which makes that macro count as in use.
  profiles_[3].buttons[6].major = kMajorMacro;
  profiles_[3].buttons[6].minor = 3;
  profiles_[3].buttons[6].macroIndex = 1;
  Run(1, [](CMacroDialog& d) {
    const auto warning = AnswerNextModal(&d, CloseWithOk);
    Click(d.DeleteButton());
    EXPECT_EQ(*warning, "MacroListDeleteWarningDialog");
    EXPECT_EQ(Rows(d.NameList()), (std::vector<QString>{"A", "B", "C"}));
    ClickRow(d.NameList(), 2);
    Click(d.DeleteButton());  // not in use
    EXPECT_EQ(Rows(d.NameList()), (std::vector<QString>{"A", "B"}));
    // After deleting the last row, the selection moves to the row before it.
    EXPECT_EQ(d.CurrentIndex(), 1);
    Click(d.OkButton());
  });
  EXPECT_EQ(store_.macroCount.get(), 2u);
  EXPECT_EQ(store_.macros[1].name.get(), u"B");
  // The freed slot 2 is zeroed in the saved store.
  EXPECT_EQ(testing::ChangedBytes(tagMACROINFO{}, store_.macros[2]), "");
}

TEST_F(MacroDialogTest, TheLoopCountIsKeptBetweenOneAnd255) {
  Store({Macro(u"One")});
  struct Case {
    const char* text;
    uint32_t stored;
  };
  // Each edit is parsed and clamped at once. "-5" wraps to a huge value and clamps to 255.
  const Case cases[] = {{"7", 7}, {"0", 1}, {"300", 255}, {"-5", 255}, {"255", 255}, {"1", 1}};
  Run(0, [&](CMacroDialog& d) {
    Click(d.LoopSwitch());
    EXPECT_EQ(d.Macros()[0].loopEnabled.get(), 1u);
    for (const Case& c : cases) {
      SetLoopText(d, c.text);
      EXPECT_EQ(d.Macros()[0].loopCount.get(), c.stored) << c.text;
      EXPECT_EQ(d.LoopCountField()->text(), c.text) << "the field keeps what was typed";
    }
    SetLoopText(d, "42");
    Click(d.OkButton());
  });
  EXPECT_EQ(store_.macros[0].loopCount.get(), 42u);
  EXPECT_EQ(store_.macros[0].loopEnabled.get(), 1u);
}

TEST_F(MacroDialogTest, OkWithALoopCountThatIsNoNumberChangesNothing) {
  Store({Macro(u"One"), Macro(u"Two")});
  const MacroStore before = store_;
  const int result = Run(0, [&](CMacroDialog& d) {
    // A deletion is made first, so the test can show that the refused OK writes none of the
    // pending edits.
    Click(d.DeleteButton());  // an edit the user will cancel
    ClickRow(d.NameList(), 0);
    SetLoopText(d, "abc");
    const auto message = AnswerNextModal(&d, CloseWithOk);
    Click(d.OkButton());
    EXPECT_EQ(*message, "Enter a positive integer.");
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(testing::ChangedBytes(before, store_), "") << "refused OK wrote the store";
    Click(d.CancelButton());
  });
  EXPECT_EQ(result, win::kIdCancel);
  EXPECT_EQ(testing::ChangedBytes(before, store_), "");
}

TEST_F(MacroDialogTest, CancelDiscardsEverything) {
  Store({Macro(u"One", {{'K', 0}})});
  const MacroStore before = store_;
  const int result = Run(0, [](CMacroDialog& d) {
    Click(d.StartButton());
    Key(d, Qt::Key_X);
    Click(d.StopButton());
    Click(d.NewButton());
    Click(d.LoopSwitch());
    Click(d.CancelButton());
  });
  EXPECT_EQ(result, win::kIdCancel);
  EXPECT_EQ(testing::ChangedBytes(before, store_), "");
}

TEST_F(MacroDialogTest, OkSavesTheMacroFile) {
  testing::TempFolder data;
  // The data-home variable decides where the file is written. It holds the raw bytes of
  // MacroStore.
  testing::ScopedEnv home("QM27T_DATA_HOME", data.path().c_str());
  Store({Macro(u"One")});
  CMacroDialog* shown = nullptr;
  QTimer::singleShot(0, [&] {
    shown = qobject_cast<CMacroDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(shown, nullptr);
    Click(shown->StartButton());
    Key(*shown, Qt::Key_F1);
    Click(shown->StopButton());
    Click(shown->OkButton());
  });
  EXPECT_EQ(RunMacroManager(testing::DefaultSkin(), store_, 0, profiles_, &owner_), win::kIdOk);
  const auto file = testing::ReadAll(data.path() / "Vavivi rozer" / "Config" / "sequence.dat");
  ASSERT_EQ(file.size(), sizeof(MacroStore));
  EXPECT_EQ(std::memcmp(file.data(), &store_, sizeof store_), 0);
  // F1 is stored as code 0x70, a press with no release.
  EXPECT_EQ(EventsOf(store_.macros[0]), (std::vector<Event>{{0x70, 0}}));
}

// The macro manager's section of the default skin in a file of its own,
// pictures by absolute path, without the lines `drop` starts with.
skin::CINIFile MacroSectionOnly(const std::filesystem::path& folder, const std::string& drop) {
  // Copies only the [MacroManagerDialog] lines, skipping those that start with `drop` (an empty
  // `drop` skips none).
  std::ifstream in(testing::DefaultSkinFolder() / "Setup.ini");
  std::ofstream out(folder / "Setup.ini");
  bool inSection = false;
  for (std::string line; std::getline(in, line);) {
    // Every section header line switches copying on or off.
    if (line.starts_with('[')) inSection = line == "[MacroManagerDialog]";
    if (!inSection || (!drop.empty() && line.starts_with(drop))) continue;
    const auto eq = line.find('=');
    // Only `key=value` lines ending in .png are rewritten: backslashes become slashes and the
    // value becomes a path under the default skin folder.
    if (eq != std::string::npos && line.ends_with(".png")) {
      std::string value = line.substr(eq + 1);
      std::replace(value.begin(), value.end(), '\\', '/');
      line = line.substr(0, eq + 1) + (testing::DefaultSkinFolder() / value).string();
    }
    out << line << '\n';
  }
  return skin::CINIFile(folder / "Setup.ini");
}

TEST_F(MacroDialogTest, ListColoursComeFromTheSkinOrAreWhiteAndYellowishBlue) {
  struct Case {
    const char* name;
    std::string drop;
    QColor background, highlight;
  };
  const Case cases[] = {
      {"default skin", "", QColor(0x11, 0x13, 0x17), QColor(0xFF, 0x6A, 0x2B)},
      {"no colour keys", "List", QColor(0xFF, 0xFF, 0xFF), QColor(0x0E, 0xC8, 0xF9)},
  };
  for (const Case& c : cases) {
    testing::TempFolder folder;
    CMacroDialog dialog(MacroSectionOnly(folder.path(), c.drop), store_, -1, profiles_, &owner_);
    // The dialog is cancelled as soon as it is up. Only construction and skin loading matter here.
    QTimer::singleShot(0, &dialog, [&] { dialog.done(win::kIdCancel); });
    dialog.DoModal();
    ASSERT_TRUE(dialog.SkinLoaded()) << c.name;
    for (const CListBoxEx* list : {dialog.NameList(), dialog.SequenceList()}) {
      EXPECT_EQ(list->BackgroundColor(), c.background) << c.name;
      EXPECT_EQ(list->HighlightColor(), c.highlight) << c.name;
      // The slim scroll bar style sheet is set only when the skin supplies the colours.
      EXPECT_EQ(list->verticalScrollBar()->styleSheet().isEmpty(), !c.drop.empty())
          << c.name << ": a slim scroll bar only in the skin's colours";
    }
    if (c.drop.empty()) {
      EXPECT_EQ(dialog.NameList()->TextColor(), QColor(0xE8, 0xEA, 0xF0));
      EXPECT_EQ(dialog.NameList()->HighlightTextColor(), QColor(0x14, 0x16, 0x1B));
      EXPECT_EQ(dialog.NameList()->palette().color(QPalette::Disabled, QPalette::Base),
                QColor(0x1C, 0x1F, 0x26));
    } else {
      // Without the skin colour, the text colour equals a freshly made list's.
      EXPECT_EQ(dialog.NameList()->TextColor(), CListBoxEx().TextColor()) << "the desktop's";
      EXPECT_EQ(dialog.NameList()->palette().color(QPalette::Disabled, QPalette::Base),
                QColor(0xB4, 0xB4, 0xB4));
    }
  }
}

TEST_F(MacroDialogTest, AConfigFolderThatCannotBeMadeIsReportedAndNothingIsSaved) {
  testing::TempFolder data;
  // A plain file at the folder's path makes creating the folder fail.
  std::ofstream(data.path() / "Vavivi rozer") << "a file where the folder should be";
  testing::ScopedEnv home("QM27T_DATA_HOME", data.path().c_str());
  Store({Macro(u"One")});
  QTimer::singleShot(0, [] {
    auto* d = qobject_cast<CMacroDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    Click(d->DeleteButton());
    Click(d->OkButton());
  });
  std::vector<std::string> messages;
  EXPECT_EQ(RunMacroManager(testing::DefaultSkin(), store_, 0, profiles_, &owner_,
                            [&](const std::string& text) { messages.push_back(text); }),
            win::kIdOk);
  EXPECT_EQ(messages, std::vector<std::string>{"创建Config数据文件失败！"});
  // Only the file write fails: the in-memory store still takes the deletion.
  EXPECT_EQ(store_.macroCount.get(), 0u);  // the working store took the change
}

TEST_F(MacroDialogTest, WithoutItsSkinTheDialogRecordsNothingAndEscapeCancels) {
  Store({Macro(u"One")});
  const MacroStore before = store_;
  testing::EmptySkin empty;
  // An empty skin fails to load, so the dialog has no controls and its steps cannot run.
  CMacroDialog dialog(empty.Ini(), store_, 0, profiles_, &owner_);
  QTimer::singleShot(0, &dialog, [&] {
    EXPECT_FALSE(dialog.SkinLoaded());
    EXPECT_EQ(dialog.NameList(), nullptr);
    // The key hook message is answered with 0 and nothing is recorded. A right-button press does
    // nothing either.
    EXPECT_EQ(win::SendMessage(&dialog, kHookKeyMsg, 'A', 0), 0);
    QTest::mousePress(&dialog, Qt::RightButton, {}, QPoint(5, 5));
    // Unlike a skinned dialog, this one closes on Escape with the cancel result.
    QTest::keyClick(&dialog, Qt::Key_Escape);
  });
  QTimer guard;
  QObject::connect(&guard, &QTimer::timeout, [&] {
    ADD_FAILURE() << "Escape did not close the dialog";
    dialog.done(kGuardResult);
  });
  guard.start(20000);
  EXPECT_EQ(dialog.DoModal(), win::kIdCancel);
  EXPECT_EQ(testing::ChangedBytes(before, store_), "");
}

TEST_F(MacroDialogTest, ScreenshotsWhileRecording) {
  tagMACROINFO jump = Macro(u"Jump");
  jump.recordDelays.set(1);
  Store({Macro(u"Reload", {{'R', 0}, {'R', 1}}), jump, Macro(u"Crouch")});
  Run(1, [this](CMacroDialog& d) {
    testing::SaveScreenshot(d, "macro-editor");
    Click(d.StartButton());
    Key(d, Qt::Key_Space);
    now_ += 180;
    Key(d, Qt::Key_Space, true);
    now_ += 40;
    Key(d, Qt::Key_Control);
    now_ += 20;
    Key(d, Qt::Key_C);
    now_ += 95;
    Key(d, Qt::Key_C, true);
    Key(d, Qt::Key_Control, true);
    // Space, Control and C, each pressed and released, make 6 events. The delays go onto the
    // stored events as the clock advances.
    EXPECT_EQ(d.Macros()[1].eventCount.get(), 6u);
    testing::SaveScreenshot(d, "macro-editor-recording");
    // A full macro: the forty-first event is not taken.
    for (int i = 0; i < 17; ++i) {
      now_ += 30;
      Key(d, static_cast<Qt::Key>(Qt::Key_A + i));
      now_ += 60;
      Key(d, static_cast<Qt::Key>(Qt::Key_A + i), true);
    }
    EXPECT_EQ(d.Macros()[1].eventCount.get(), 40u);
    const int rows = d.SequenceList()->count();
    // With 40 events the macro is full, so this press adds neither an event nor a row.
    Key(d, Qt::Key_Z);
    EXPECT_EQ(d.Macros()[1].eventCount.get(), 40u);
    EXPECT_EQ(d.SequenceList()->count(), rows);
    testing::SaveScreenshot(d, "macro-editor-full");
    Click(d.StopButton());
    Click(d.OkButton());
  });
}

}  // namespace
}  // namespace qm27
