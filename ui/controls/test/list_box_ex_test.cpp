/*
 * Exercises CListBoxEx through real mouse and keyboard input: the fixture builds a three-row
 * editable list inside a RecordingWindow parent, so each test can read back the messages the list
 * posts to its parent. Each test acts through QTest, then runs processEvents before taking
 * messages, because the list posts them rather than sending them. Editing is checked as one
 * sequence: a left double-click opens the editor, and Return, Enter, focus loss, Escape or a new
 * AddItem end it. Colours and icons are checked on grabbed viewport images, and the Qt signals and
 * properties are checked beside the messages.
 */
#include "qm27/controls/list_box_ex.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "fixture_skin.h"

namespace qm27 {
namespace {

// Each test gets a fresh parent and list, so messages, selection and edits never carry over
// between tests.
class ListBoxExTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The parent must be shown and active for the focus checks (editor focus, commit on focus
    // loss). Messages from building and activating the list are then dropped, so each test starts
    // with an empty record.
    parent_.resize(320, 200);
    list_.Create(QRect(10, 10, 150, 120), 30);
    list_.SetEditable(true);
    // Each AddItem selects the row it appends, so setup ends with row 2 current; the first test
    // relies on that.
    for (const char* name : {"Macro1", "Macro2", "Macro3"}) list_.AddItem(name, CListBoxEx::kText);
    parent_.show();
    parent_.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&parent_));
    QCoreApplication::processEvents();
    parent_.messages.clear();
  }

  // The centre of a row's rectangle in viewport coordinates, where clicks and double-clicks land
  // on that row.
  QPoint RowCentre(int row) { return list_.visualItemRect(list_.item(row)).center(); }

  // Opens the editor the way a user does and checks that it sits on the requested row. A failed
  // ASSERT here only leaves this helper.
  void OpenEditorOn(int row) {
    QTest::mouseDClick(list_.viewport(), Qt::LeftButton, {}, RowCentre(row));
    ASSERT_NE(list_.Editor(), nullptr);
    ASSERT_EQ(list_.EditingRow(), row);
  }

  // parent_ is declared first because list_ is built with its address. Members are destroyed in
  // reverse order, so the list goes before its parent.
  test::RecordingWindow parent_;
  CListBoxEx list_{&parent_};
};

// Adding a row selects it (row 3 here) but posts no kMsgListBoxSelected, because only user choices
// are reported.
TEST_F(ListBoxExTest, AddItemAppendsAndSelectsWithoutNotifying) {
  EXPECT_EQ(list_.count(), 3);
  EXPECT_EQ(list_.currentRow(), 2);
  EXPECT_EQ(list_.AddItem("Delay", CListBoxEx::kIconC), 3);
  EXPECT_EQ(list_.currentRow(), 3);
  EXPECT_EQ(list_.ItemData(3), CListBoxEx::kIconC);
  QCoreApplication::processEvents();
  EXPECT_TRUE(parent_.Take(kMsgListBoxSelected).empty());
}

TEST_F(ListBoxExTest, RowsAreSixteenPixelsHigh) {
  EXPECT_EQ(list_.visualItemRect(list_.item(0)).height(), CListBoxEx::kItemHeight);
  // Row 1 starting at exactly kItemHeight shows there is no gap or margin between rows.
  EXPECT_EQ(list_.visualItemRect(list_.item(1)).top(), CListBoxEx::kItemHeight);
}

// The click and the Down key each post one message, so two arrive. Each carries the list's handle
// in wParam and 0 in lParam.
TEST_F(ListBoxExTest, UserSelectionChangesAreReported) {
  QTest::mouseClick(list_.viewport(), Qt::LeftButton, {}, RowCentre(0));
  EXPECT_EQ(list_.currentRow(), 0);
  QTest::keyClick(&list_, Qt::Key_Down);
  EXPECT_EQ(list_.currentRow(), 1);
  QCoreApplication::processEvents();
  const auto posted = parent_.Take(kMsgListBoxSelected);
  ASSERT_EQ(posted.size(), 2u);
  for (const auto& m : posted) {
    EXPECT_EQ(m.wParam, static_cast<WParam>(win::HandleOf(&list_)));
    EXPECT_EQ(m.lParam, 0);
  }
}

// The editor opens with the whole text selected, so typing replaces the name; later tests rely on
// this when they type a new name straight away.
TEST_F(ListBoxExTest, DoubleClickOpensTheEditorOverTheRow) {
  OpenEditorOn(1);
  QLineEdit* editor = list_.Editor();
  EXPECT_EQ(editor->text(), "Macro2");
  EXPECT_EQ(editor->selectedText(), "Macro2");
  EXPECT_EQ(editor->geometry(), list_.visualItemRect(list_.item(1)));
  EXPECT_EQ(editor->maxLength(), 10);
  EXPECT_TRUE(editor->hasFocus());
}

TEST_F(ListBoxExTest, NotEditableListOpensNoEditor) {
  list_.SetEditable(false);
  QTest::mouseDClick(list_.viewport(), Qt::LeftButton, {}, RowCentre(1));
  EXPECT_EQ(list_.Editor(), nullptr);
  EXPECT_EQ(list_.EditingRow(), -1);
}

// Right and middle double-clicks must open nothing. The final left double-click shows those
// attempts left the list able to edit.
TEST_F(ListBoxExTest, OnlyALeftDoubleClickOpensTheEditor) {
  for (Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
    SCOPED_TRACE(button);
    QTest::mouseDClick(list_.viewport(), button, {}, RowCentre(1));
    EXPECT_EQ(list_.Editor(), nullptr);
    EXPECT_EQ(list_.EditingRow(), -1);
  }
  OpenEditorOn(1);
}

// "Jump" replaces the selected "Macro2". The posted message's lParam is the edited row index (1),
// not a selection flag.
TEST_F(ListBoxExTest, EnterCommitsAndPostsTheRow) {
  OpenEditorOn(1);
  QTest::keyClicks(list_.Editor(), "Jump");
  QTest::keyClick(list_.Editor(), Qt::Key_Return);
  EXPECT_EQ(list_.item(1)->text(), "Jump");
  EXPECT_EQ(list_.Editor(), nullptr);
  EXPECT_EQ(list_.EditingRow(), -1);
  QCoreApplication::processEvents();
  const auto posted = parent_.Take(kMsgListBoxEdited);
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].wParam, static_cast<WParam>(win::HandleOf(&list_)));
  EXPECT_EQ(posted[0].lParam, 1);
}

// Of the 14 letters typed, only the first 10 are kept. Key_Enter, the keypad key, commits just as
// Return does.
TEST_F(ListBoxExTest, EditorTakesAtMostTenCharacters) {
  OpenEditorOn(0);
  QTest::keyClicks(list_.Editor(), "ABCDEFGHIJKLMN");
  EXPECT_EQ(list_.Editor()->text(), "ABCDEFGHIJ");
  QTest::keyClick(list_.Editor(), Qt::Key_Enter);
  EXPECT_EQ(list_.item(0)->text(), "ABCDEFGHIJ");
}

// The limit holds back typing only: a longer name already in the row
// survives opening and committing the editor, and can only shrink.
TEST_F(ListBoxExTest, EditorKeepsALongerNameAndOnlyLetsItShrink) {
  const int row = list_.AddItem("Sniper burst 12", CListBoxEx::kText);
  OpenEditorOn(row);
  EXPECT_EQ(list_.Editor()->text(), "Sniper burst 12");
  QTest::keyClick(list_.Editor(), Qt::Key_Return);
  EXPECT_EQ(list_.item(row)->text(), "Sniper burst 12");

  OpenEditorOn(row);
  QTest::keyClick(list_.Editor(), Qt::Key_End);
  QTest::keyClicks(list_.Editor(), "3");
  EXPECT_EQ(list_.Editor()->text(), "Sniper burst 12");
  // The name is 15 characters, so the "3" typed at the end is refused. Seven backspaces leave
  // "Sniper b" (8 characters), so only "XY" of "XYZ" fits under the 10-character limit.
  for (int i = 0; i < 7; ++i) QTest::keyClick(list_.Editor(), Qt::Key_Backspace);
  QTest::keyClicks(list_.Editor(), "XYZ");
  EXPECT_EQ(list_.Editor()->text(), "Sniper bXY");
  QTest::keyClick(list_.Editor(), Qt::Key_Return);
  EXPECT_EQ(list_.item(row)->text(), "Sniper bXY");
}

// The selection is moved to row 2 while row 0 is being edited. Escape must throw away "Nope",
// close the editor, select the edited row 0 again and post nothing.
TEST_F(ListBoxExTest, EscapeCancelsAndReselectsTheRow) {
  OpenEditorOn(0);
  list_.setCurrentRow(2);
  QTest::keyClicks(list_.Editor(), "Nope");
  QTest::keyClick(list_.Editor(), Qt::Key_Escape);
  EXPECT_EQ(list_.item(0)->text(), "Macro1");
  EXPECT_EQ(list_.Editor(), nullptr);
  EXPECT_EQ(list_.currentRow(), 0);
  QCoreApplication::processEvents();
  EXPECT_TRUE(parent_.Take(kMsgListBoxEdited).empty());
}

TEST_F(ListBoxExTest, LosingTheFocusCommits) {
  // A second focusable child gives the focus somewhere to go, so the editor loses it.
  QLineEdit other(&parent_);
  other.setGeometry(200, 10, 80, 20);
  other.show();
  OpenEditorOn(2);
  QTest::keyClicks(list_.Editor(), "Fire");
  other.setFocus();
  EXPECT_EQ(list_.item(2)->text(), "Fire");
  EXPECT_EQ(list_.Editor(), nullptr);
  QCoreApplication::processEvents();
  EXPECT_EQ(parent_.Take(kMsgListBoxEdited).size(), 1u);
}

// AddItem with its third argument true drops the open edit on row 0 ("Lost" is neither kept nor
// reported) and opens a new editor on the appended row 3.
TEST_F(ListBoxExTest, AddItemClosesAnOpenEditWithoutKeepingIt) {
  OpenEditorOn(0);
  QTest::keyClicks(list_.Editor(), "Lost");
  list_.AddItem("New", CListBoxEx::kText, true);
  EXPECT_EQ(list_.item(0)->text(), "Macro1");
  ASSERT_NE(list_.Editor(), nullptr);
  EXPECT_EQ(list_.EditingRow(), 3);
  EXPECT_EQ(list_.Editor()->text(), "New");
  QCoreApplication::processEvents();
  EXPECT_TRUE(parent_.Take(kMsgListBoxEdited).empty());
}

TEST_F(ListBoxExTest, HoverFollowsThePointerButNotDuringAnEdit) {
  QTest::mouseMove(list_.viewport(), RowCentre(1));
  EXPECT_EQ(list_.HoverRow(), 1);
  QTest::mouseMove(list_.viewport(), RowCentre(0));
  EXPECT_EQ(list_.HoverRow(), 0);
  // While the editor is open, moving the pointer leaves HoverRow at its last value (0) instead of
  // following it to row 1.
  OpenEditorOn(2);
  QTest::mouseMove(list_.viewport(), RowCentre(1));
  EXPECT_EQ(list_.HoverRow(), 0);
}

// SetColors takes 0xBBGGRR values: 0xF9C80E becomes red 0x0E, green 0xC8, blue 0xF9. Each pixel is
// sampled 2 in from the row's right edge at its middle height, where no text is drawn.
TEST_F(ListBoxExTest, ColoursComeAsColourReferences) {
  list_.SetColors(0xFFFFFFu, 0xF9C80Eu);
  EXPECT_EQ(list_.BackgroundColor(), QColor(255, 255, 255));
  EXPECT_EQ(list_.HighlightColor(), QColor(0x0E, 0xC8, 0xF9));
  list_.setCurrentRow(1);
  const QImage shown = list_.viewport()->grab().toImage();
  const QRect row1 = list_.visualItemRect(list_.item(1));
  EXPECT_EQ(shown.pixel(row1.right() - 2, row1.center().y()), qRgb(0x0E, 0xC8, 0xF9));
  const QRect row0 = list_.visualItemRect(list_.item(0));
  EXPECT_EQ(shown.pixel(row0.right() - 2, row0.center().y()), qRgb(255, 255, 255));
}

// Once disabled, the list paints (0xB4, 0xB4, 0xB4) instead of the white it was given. The pixel
// near the bottom-right corner lies below every row.
TEST_F(ListBoxExTest, DisabledListUsesTheInactiveBackground) {
  list_.SetColors(0xFFFFFFu, 0xF9C80Eu);
  list_.setEnabled(false);
  const QImage shown = list_.viewport()->grab().toImage();
  EXPECT_EQ(shown.pixel(shown.width() - 3, shown.height() - 3), qRgb(0xB4, 0xB4, 0xB4));
}

// The icon is a 16x16 black picture with a green 8x8 square at 4..11, saved into the fixture
// folder and used for all three icon kinds.
TEST(ListBoxExIcons, IconRowsDrawTheirPictureWithBlackTransparent) {
  test::FixtureSkin skin;
  ASSERT_TRUE(skin.Made());
  QImage icon(16, 16, QImage::Format_RGB32);
  icon.fill(Qt::black);
  for (int y = 4; y < 12; ++y)
    for (int x = 4; x < 12; ++x) icon.setPixel(x, y, qRgb(0, 200, 0));
  ASSERT_TRUE(icon.save(skin.Path("pics/icon.png")));

  QWidget parent;
  CListBoxEx list(&parent);
  list.Create(QRect(0, 0, 120, 80), 1);
  list.SetColors(0xFFFFFFu, 0xF9C80Eu);
  list.SetIconPaths(skin.Path("pics/icon.png"), skin.Path("pics/icon.png"), skin.Path("pics/icon.png"));
  list.AddItem("", CListBoxEx::kIconA);
  list.AddItem("", CListBoxEx::kText);
  // Clearing the selection makes both rows paint the white background, so any pixel that differs
  // comes from the icon.
  list.setCurrentRow(-1);
  ASSERT_FALSE(list.Icon(CListBoxEx::kIconA).isNull());
  parent.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
  const QImage shown = list.viewport()->grab().toImage();
  EXPECT_EQ(qGreen(shown.pixel(6, 8)), 200) << "icon drawn, scaled to 13 x 16";
  EXPECT_EQ(shown.pixel(1, 1), qRgb(255, 255, 255)) << "black is transparent";
  EXPECT_EQ(shown.pixel(6, 16 + 8), qRgb(255, 255, 255)) << "a text row has no icon";
}

// Only the click emits rowChosen; the setCurrentRow before it does not. The "editingRow" and
// "editable" properties read and write the same state as EditingRow() and Editable().
TEST_F(ListBoxExTest, UserChoicesComeAsSignalsBesideTheMessages) {
  QSignalSpy chosen(&list_, &CListBoxEx::rowChosen);
  QSignalSpy edited(&list_, &CListBoxEx::itemEdited);
  list_.setCurrentRow(1);  // by the program: no choice
  QTest::mouseClick(list_.viewport(), Qt::LeftButton, {}, RowCentre(0));
  ASSERT_EQ(chosen.count(), 1);
  EXPECT_EQ(chosen.at(0).at(0).toInt(), 0);
  OpenEditorOn(2);
  EXPECT_EQ(list_.property("editingRow").toInt(), 2);
  QTest::keyClicks(list_.Editor(), "Jump");
  QTest::keyClick(list_.Editor(), Qt::Key_Return);
  ASSERT_EQ(edited.count(), 1);
  EXPECT_EQ(edited.at(0).at(0).toInt(), 2);
  list_.setProperty("editable", false);
  EXPECT_FALSE(list_.Editable());
}

}  // namespace
}  // namespace qm27
