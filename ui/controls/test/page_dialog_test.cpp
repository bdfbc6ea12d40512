/*
 * Checks CPageDialog and CWarningDlg against the fixture skin, whose full-window pictures encode
 * each pixel's main-window position in red and green and the state picture in blue. A page is a
 * child of the main window placed at the rectangle in its skin section, and it shows the matching
 * piece of the picture. Its controls come from rectangle keys in main-window coordinates,
 * converted to page coordinates. Warning dialogs are top-level windows run modally through
 * RunModal under a guard timer, so actions and measurements happen while the dialog is up. The
 * last tests catch gtest failures to check the helpers' own messages.
 */
#include "qm27/controls/page_dialog.h"

#include <QMouseEvent>
#include <QTest>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "fixture_skin.h"
#include "qm27/controls/d_marker.h"
#include "qm27/controls/list_box_ex.h"
#include "qm27/controls/png_slider.h"
#include "qm27/skin/skin_catalogue.h"

namespace qm27 {
namespace {

using test::CodedPixel;

// A page like the settings pages: the base loading, then one button read
// from the page's own key.
class TestPage : public CPageDialog {
 public:
  TestPage(const skin::CINIFile& ini, std::string section, QWidget* parent)
      : CPageDialog(ini, std::move(section), parent) {}
  // Stays null until LoadSkin succeeds; the missing-picture test relies on this.
  CBitmapBtn* button = nullptr;
  // The rectangle exactly as read from the skin, in main-window coordinates and before ToClient.
  QRect buttonSkinRect;

 protected:
  // The base load must succeed first; when it fails this returns false at once, so the page
  // creates no button.
  bool LoadSkin() override {
    if (!CPageDialog::LoadSkin()) return false;
    const QImage normal = LoadImageKey(skin::kNormalImage);
    const QImage over = LoadImageKey(skin::kOverImage);
    const QImage down = LoadImageKey(skin::kDownImage);
    buttonSkinRect = ReadRect("KeyTestRect");
    button = new CBitmapBtn(this);
    // ToClient moves the skin rectangle into page coordinates: (60, 50) minus the page origin (40,
    // 30) gives (20, 20). The normal picture is passed twice, once for the normal state and once
    // for the disabled state.
    button->Create(ToClient(buttonSkinRect), 4);
    button->SetImages(buttonSkinRect, &normal, &over, &down, &normal);
    return true;
  }
};

// The main window side: records the presses that pages pass on.
class MainWindowDouble : public test::RecordingWindow {
 public:
  using RecordingWindow::RecordingWindow;
  // presses and pressModifiers grow together, so the same index describes one press.
  std::vector<QPoint> presses;
  std::vector<Qt::KeyboardModifiers> pressModifiers;

 protected:
  // Records only presses that reach the main window, with their position in main-window
  // coordinates.
  void mousePressEvent(QMouseEvent* e) override {
    presses.push_back(e->position().toPoint());
    pressModifiers.push_back(e->modifiers());
  }
};

class PageDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(skin_.Made());
    // The main window is the size of the coded pictures, so a page rectangle matches the same
    // region of the picture.
    main_.resize(test::kMainWidth, test::kMainHeight);
  }

  test::FixtureSkin skin_;
  MainWindowDouble main_;
};

// The page rectangle in TestPage is (40, 30, 200, 120). Page pixel (10, 5) must equal coded pixel
// (50, 35), the same point of the main picture.
TEST_F(PageDialogTest, PageSitsAtItsRectangleWithItsPieceOfThePicture) {
  TestPage page(skin_.Ini(), "TestPage", &main_);
  ASSERT_TRUE(page.Create());
  EXPECT_EQ(page.geometry(), QRect(40, 30, 200, 120));
  EXPECT_EQ(page.parentWidget(), &main_);
  EXPECT_FALSE(page.isWindow()) << "a page lives inside the main window";
  EXPECT_FALSE(page.isHidden()) << "shown at the end of its skin loading";
  EXPECT_TRUE(page.VisableSet());
  const QImage shown = page.grab().toImage();
  EXPECT_EQ(shown.pixel(10, 5), CodedPixel(40 + 10, 30 + 5, test::kNormalBlue));
  EXPECT_EQ(shown.pixel(199, 119), CodedPixel(40 + 199, 30 + 119, test::kNormalBlue));
}

TEST_F(PageDialogTest, ControlsArePlacedInPageCoordinatesAndCutAtTheSkinRectangle) {
  TestPage page(skin_.Ini(), "TestPage", &main_);
  ASSERT_TRUE(page.Create());
  ASSERT_NE(page.button, nullptr);
  EXPECT_EQ(page.buttonSkinRect, QRect(60, 50, 48, 20));
  // In page coordinates the button sits at (20, 20), yet mapped into the main window it is back at
  // (60, 50). Its face pixel (0, 0) is therefore coded pixel (60, 50).
  EXPECT_EQ(page.button->geometry(), QRect(20, 20, 48, 20));
  EXPECT_EQ(page.button->mapTo(&main_, QPoint(0, 0)), QPoint(60, 50));
  const QImage face = page.button->grab().toImage();
  EXPECT_EQ(face.pixel(0, 0), CodedPixel(60, 50, test::kNormalBlue));
  EXPECT_EQ(face.pixel(47, 19), CodedPixel(60 + 47, 50 + 19, test::kNormalBlue));
}

TEST_F(PageDialogTest, MaskCutsThePageShape) {
  TestPage page(skin_.Ini(), "TestPage", &main_);
  ASSERT_TRUE(page.Create());
  const QRegion shape = page.mask();
  ASSERT_FALSE(shape.isEmpty());
  // The mask leaves out the corner pixels (0, 0) to (3, 3) but keeps (4, 0) on the top edge and
  // the far corner (199, 119).
  EXPECT_FALSE(shape.contains(QPoint(0, 0)));
  EXPECT_FALSE(shape.contains(QPoint(3, 3)));
  EXPECT_TRUE(shape.contains(QPoint(4, 0)));
  EXPECT_TRUE(shape.contains(QPoint(199, 119)));
}

// A missing rectangle key reads as all zeros rather than as the page's own rectangle. ToClient
// then gives (-40, -30), which maps back to (0, 0) of the main window.
TEST_F(PageDialogTest, AMissingFirstControlKeyGivesAZeroRectangleNotTheWindows) {
  TestPage page(skin_.Ini(), "NoControlKeyPage", &main_);
  ASSERT_TRUE(page.Create());
  EXPECT_EQ(page.WindowsRect(), QRect(40, 30, 200, 120));
  EXPECT_EQ(page.buttonSkinRect, QRect(0, 0, 0, 0));
  EXPECT_EQ(page.button->mapTo(&main_, QPoint(0, 0)), QPoint(0, 0));
}

// The page has already been moved to (12, 14, 60, 50) when the missing normal picture stops the
// load. It is left with no mask, no button and no showing.
TEST_F(PageDialogTest, MissingNormalImageStopsTheLoadAfterTheMove) {
  TestPage page(skin_.Ini(), "NoPicturePage", &main_);
  EXPECT_FALSE(page.Create());
  EXPECT_EQ(page.geometry(), QRect(12, 14, 60, 50)) << "moved before the picture is read";
  EXPECT_EQ(page.button, nullptr) << "the derived page creates nothing";
  EXPECT_TRUE(page.mask().isEmpty());
  EXPECT_TRUE(page.isHidden());
}

// Without the Visable key the skin load still shows the page once. After ShowPage(false),
// ShowPage(true) leaves it hidden.
TEST_F(PageDialogTest, MissingVisableShowsOnceAndNeverAgain) {
  CPageDialog page(skin_.Ini(), "HiddenPage", &main_);
  ASSERT_TRUE(page.Create());
  EXPECT_FALSE(page.VisableSet());
  EXPECT_FALSE(page.isHidden()) << "the skin loading still shows it";
  page.ShowPage(false);
  EXPECT_TRUE(page.isHidden());
  page.ShowPage(true);
  EXPECT_TRUE(page.isHidden());
}

TEST_F(PageDialogTest, ShowPageShowsAndHidesAVisablePage) {
  CPageDialog page(skin_.Ini(), "TestPage", &main_);
  ASSERT_TRUE(page.Create());
  page.ShowPage(false);
  EXPECT_TRUE(page.isHidden());
  page.ShowPage(true);
  EXPECT_FALSE(page.isHidden());
}

TEST_F(PageDialogTest, PressOnTheEmptyAreaGoesOnToTheMainWindow) {
  TestPage page(skin_.Ini(), "TestPage", &main_);
  ASSERT_TRUE(page.Create());
  // The Shift press at page (150, 100) reaches the main window only after processEvents, at (190,
  // 130): the point plus the page origin (40, 30), with Shift kept. The release ends the press
  // before the next one.
  QTest::mousePress(&page, Qt::LeftButton, Qt::ShiftModifier, QPoint(150, 100));
  EXPECT_TRUE(main_.presses.empty()) << "posted, not sent";
  QCoreApplication::processEvents();
  ASSERT_EQ(main_.presses.size(), 1u);
  EXPECT_EQ(main_.presses[0], QPoint(190, 130));
  EXPECT_EQ(main_.pressModifiers[0], Qt::ShiftModifier);
  QTest::mouseRelease(&page, Qt::LeftButton, {}, QPoint(150, 100));

  // A press on a control stays with the control.
  QTest::mousePress(page.button, Qt::LeftButton);
  QCoreApplication::processEvents();
  EXPECT_EQ(main_.presses.size(), 1u);
  QTest::mouseRelease(page.button, Qt::LeftButton);
}

TEST_F(PageDialogTest, ControlsFromRectangleKeysSitInPageCoordinates) {
  CPageDialog page(skin_.Ini(), "TestPage", &main_);
  ASSERT_TRUE(page.Create());
  // One set of loaded pictures is shared by every control made below.
  const SkinPictures pictures = page.LoadPictures();
  CBitmapBtn* button = page.CreateButton("KeyTestRect", 9, pictures);
  EXPECT_EQ(button->geometry(), QRect(20, 20, 48, 20));
  EXPECT_EQ(button->Id(), 9);
  // Button pixel (1, 1) is coded pixel (61, 51), the rectangle's origin (60, 50) plus one.
  EXPECT_EQ(button->grab().toImage().pixel(1, 1), CodedPixel(61, 51, test::kNormalBlue));
  button->setEnabled(false);
  const QRgb greyed = button->grab().toImage().pixel(1, 1);
  EXPECT_NE(greyed, CodedPixel(61, 51, test::kNormalBlue));
  EXPECT_TRUE(qRed(greyed) == qGreen(greyed) && qGreen(greyed) == qBlue(greyed))
      << "the normal picture, greyed, stands in for the disabled one";

  CDMarker* marker = page.CreateMarker("KeyTestRect", 3, pictures);
  EXPECT_EQ(marker->geometry(), QRect(20, 20, 48, 20));
  // With the track full, marker pixel (40, 5) shows the down picture at (60 + 40, 50 + 5) = (100,
  // 55).
  marker->SetValue(10);  // the whole track filled with the down picture
  EXPECT_EQ(marker->grab().toImage().pixel(40, 5), CodedPixel(100, 55, test::kDownBlue));

  CPngHSliderBar* slider = page.CreateSlider("KeyTestRect", "NoThumbImage", 4, pictures);
  EXPECT_EQ(slider->geometry(), QRect(20, 20, 48, 20));
  EXPECT_EQ(slider->Id(), 4);

  // A missing key reuses the rectangle read before it.
  CBitmapBtn* stray = page.CreateButton("NoSuchRect", 10, pictures);
  // "NoSuchRect" is missing, so the button reuses the rectangle read just before it. This differs
  // from a missing first key, which gives zeros.
  EXPECT_EQ(stray->geometry(), QRect(20, 20, 48, 20));
}

class WarningDlgTest : public PageDialogTest {
 protected:
  // Runs the dialog modally, under a guard timer; `action` acts on it once
  // it is up.
  int Run(CWarningDlg& dialog, std::function<void(CWarningDlg&)> action) {
    // The lambda copies action and refers to dialog, so action receives the dialog while RunModal
    // holds it open.
    return test::RunModal(dialog, [&dialog, action] { action(dialog); });
  }
};

// Each case runs a new dialog because a modal run ends with the dialog closed. The last case
// checks that Return goes to a focused Cancel rather than to the default OK.
TEST_F(WarningDlgTest, OkEndsWithOneAndCancelWithTwo) {
  const struct {
    const char* name;
    std::function<void(CWarningDlg&)> action;
    int result;
  } cases[] = {
      {"click OK", [](CWarningDlg& d) { test::ClickButton(d, d.OkButton(), "OK"); }, win::kIdOk},
      {"click Cancel", [](CWarningDlg& d) { test::ClickButton(d, d.CancelButton(), "Cancel"); },
       win::kIdCancel},
      {"Escape", [](CWarningDlg& d) { QTest::keyClick(&d, Qt::Key_Escape); }, win::kIdCancel},
      {"Enter", [](CWarningDlg& d) { QTest::keyClick(&d, Qt::Key_Return); }, win::kIdOk},
      {"keypad Enter", [](CWarningDlg& d) { QTest::keyClick(&d, Qt::Key_Enter, Qt::KeypadModifier); },
       win::kIdOk},
      {"Enter on the focused Cancel",
       [](CWarningDlg& d) {
         // ButtonsUp has already failed the test and closed the dialog when the buttons are
         // missing, so the action stops here.
         if (!test::ButtonsUp(d)) return;
         d.CancelButton()->setFocus();
         QTest::keyClick(d.CancelButton(), Qt::Key_Return);
       },
       win::kIdCancel},
  };
  for (const auto& c : cases) {
    // SCOPED_TRACE adds the case name to any failure in this iteration.
    SCOPED_TRACE(c.name);
    CWarningDlg dialog(skin_.Ini(), "TestWarningDialog", &main_);
    EXPECT_EQ(Run(dialog, c.action), c.result);
  }
}

// The list is made inside the running dialog, and AddItem's true opens its editor. If Return had
// reached the dialog it would have ended with OK; closing with Cancel afterwards makes the result
// show the dialog stayed open.
TEST_F(WarningDlgTest, EnterInAListEditorCommitsTheRowAndLeavesTheDialogOpen) {
  CWarningDlg dialog(skin_.Ini(), "TestWarningDialog", &main_);
  QString row;
  const int result = Run(dialog, [&](CWarningDlg& d) {
    auto* list = new CListBoxEx(&d);
    list->Create(QRect(8, 8, 140, 40), 5);
    list->AddItem("Macro1", CListBoxEx::kText, true);
    QTest::keyClicks(list->Editor(), "Burst");
    QTest::keyClick(list->Editor(), Qt::Key_Return);
    row = list->item(0)->text();
    if (d.isVisible()) d.done(win::kIdCancel);
  });
  EXPECT_EQ(row, "Burst");
  EXPECT_EQ(result, win::kIdCancel) << "the dialog was still open after the edit";
}

TEST_F(WarningDlgTest, OkIsTheDefaultButton) {
  CWarningDlg dialog(skin_.Ini(), "TestWarningDialog", &main_);
  ASSERT_TRUE(dialog.Create());
  ASSERT_NE(dialog.OkButton(), nullptr);
  EXPECT_EQ(dialog.DefaultButton(), dialog.OkButton());
  EXPECT_FALSE(dialog.CancelButton()->IsDefault());
}

// With its key missing, OK gets a zero rectangle, while Cancel still follows its own key.
TEST_F(WarningDlgTest, AMissingOkKeyPlacesOkOnAZeroRectangle) {
  CWarningDlg dialog(skin_.Ini(), "NoOkKeyDialog", &main_);
  ASSERT_TRUE(dialog.Create());
  ASSERT_TRUE(test::ButtonsUp(dialog));
  EXPECT_EQ(dialog.OkButton()->geometry(), QRect(0, 0, 0, 0)) << "not on the dialog's own rectangle";
  EXPECT_EQ(dialog.CancelButton()->geometry(), QRect(88, 56, 56, 22));
}

TEST_F(WarningDlgTest, DialogTakesItsWholePictureShapeAndButtons) {
  CWarningDlg dialog(skin_.Ini(), "TestWarningDialog", &main_);
  QImage shown, okFace, okDown, cancelFace;
  QRect okGeometry, cancelGeometry, geometry;
  QRegion shape;
  bool isWindow = false;
  // Every value is captured inside the run, because the dialog is only up and laid out while the
  // modal loop runs. SetCheck(1) switches OK to its down picture before the second grab.
  Run(dialog, [&](CWarningDlg& d) {
    if (!test::ButtonsUp(d)) return;
    isWindow = d.isWindow();
    geometry = d.geometry();
    shape = d.mask();
    shown = d.grab().toImage();
    okGeometry = d.OkButton()->geometry();
    cancelGeometry = d.CancelButton()->geometry();
    okFace = d.OkButton()->grab().toImage();
    d.OkButton()->SetCheck(1);
    okDown = d.OkButton()->grab().toImage();
    cancelFace = d.CancelButton()->grab().toImage();
    d.done(win::kIdCancel);
  });
  EXPECT_TRUE(isWindow);
  EXPECT_EQ(geometry, QRect(100, 100, 160, 90));
  EXPECT_FALSE(shape.contains(QPoint(1, 1)));
  EXPECT_TRUE(shape.contains(QPoint(5, 5)));
  // Dialog pixel (8, 8) is coded pixel (8, 8): a dialog shows its picture from the origin. Its
  // button rectangles are used as read, so OK's face pixel (0, 0) is coded (16, 56).
  EXPECT_EQ(shown.pixel(8, 8), CodedPixel(8, 8, test::kNormalBlue));
  EXPECT_EQ(okGeometry, QRect(16, 56, 56, 22)) << "dialog rectangles are not converted";
  EXPECT_EQ(cancelGeometry, QRect(88, 56, 56, 22));
  EXPECT_EQ(okFace.pixel(0, 0), CodedPixel(16, 56, test::kNormalBlue));
  EXPECT_EQ(okDown.pixel(0, 0), CodedPixel(16, 56, test::kDownBlue));
  EXPECT_EQ(cancelFace.pixel(2, 3), CodedPixel(90, 59, test::kNormalBlue));
}

TEST_F(WarningDlgTest, CentresOnItsOwner) {
  main_.setGeometry(300, 200, 320, 200);
  CWarningDlg dialog(skin_.Ini(), "TestWarningDialog", &main_);
  QPoint centre;
  Run(dialog, [&](CWarningDlg& d) {
    d.CentreOnOwner();
    centre = d.geometry().center();
    d.done(win::kIdOk);
  });
  // The comparison allows one pixel of difference, for integer rounding of the two centres.
  EXPECT_LE((centre - main_.frameGeometry().center()).manhattanLength(), 1);
}

// The dialog still runs and ends with Cancel through reject, but it has no buttons, is not marked
// as skinned and is not sized to its 160x90 rectangle.
TEST_F(WarningDlgTest, MissingNormalImageLeavesADialogWithoutButtons) {
  CWarningDlg dialog(skin_.Ini(), "NoPictureDialog", &main_);
  bool hadButtons = true;
  QSize size;
  const int result = Run(dialog, [&](CWarningDlg& d) {
    hadButtons = d.OkButton() || d.CancelButton();
    size = d.size();
    d.reject();
  });
  EXPECT_EQ(result, win::kIdCancel);
  EXPECT_FALSE(hadButtons);
  EXPECT_FALSE(dialog.SkinLoaded());
  EXPECT_NE(size, QSize(160, 90)) << "not placed at its rectangle";
}

TEST_F(WarningDlgTest, PressOnTheBodyMovesTheDialogNotItsOwner) {
  CWarningDlg dialog(skin_.Ini(), "TestWarningDialog", &main_);
  QPoint before, after;
  Run(dialog, [&](CWarningDlg& d) {
    before = d.pos();
    // A drag of (10, 15) on the dialog body moves the dialog by the same amount. No press is
    // passed on to the owner, unlike with pages.
    QTest::mousePress(&d, Qt::LeftButton, {}, QPoint(80, 20));
    QTest::mouseMove(&d, QPoint(90, 35));
    QTest::mouseRelease(&d, Qt::LeftButton, {}, QPoint(90, 35));
    after = d.pos();
    d.done(win::kIdOk);
  });
  EXPECT_EQ(after - before, QPoint(10, 15));
  QCoreApplication::processEvents();
  EXPECT_TRUE(main_.presses.empty());
}

// The failures a statement reports, kept from the running test.
template <typename Statement>
std::vector<std::string> FailuresOf(Statement statement) {
  ::testing::TestPartResultArray results;
  {
    ::testing::ScopedFakeTestPartResultReporter reporter(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
    // The fake reporter collects failures raised on this thread during statement instead of
    // failing the running test. Its scope closes before the messages are read, which restores
    // normal reporting.
    statement();
  }
  std::vector<std::string> messages;
  for (int i = 0; i < results.size(); ++i) messages.push_back(results.GetTestPartResult(i).message());
  return messages;
}

// Clicking the missing OK gives exactly one failure naming the section, and the run ends with
// kGuardResult.
TEST_F(WarningDlgTest, ClickingAButtonOfADialogWithoutSkinFailsWithTheReason) {
  CWarningDlg dialog(skin_.Ini(), "NoPictureDialog", &main_);
  int result = 0;
  const auto failures = FailuresOf(
      [&] { result = Run(dialog, [](CWarningDlg& d) { test::ClickButton(d, d.OkButton(), "OK"); }); });
  EXPECT_EQ(result, test::kGuardResult);
  EXPECT_THAT(failures, ::testing::ElementsAre(::testing::HasSubstr(
                            "\"NoPictureDialog\" has no OK button (its skin did not load)")));
}

TEST_F(WarningDlgTest, ADialogThatNeverClosesFailsInsteadOfHanging) {
  CWarningDlg dialog(skin_.Ini(), "TestWarningDialog", &main_);
  int result = 0;
  const auto failures = FailuresOf([&] {
    // An action that does nothing leaves the dialog open until the 50 ms guard closes it with
    // kGuardResult and reports one failure.
    result = test::RunModal(
        dialog, [] {}, std::chrono::milliseconds(50));
  });
  EXPECT_EQ(result, test::kGuardResult);
  EXPECT_THAT(failures, ::testing::ElementsAre(
                            ::testing::HasSubstr("\"TestWarningDialog\" was still open after 50 ms")));
}

TEST(FixtureSkin, NamesTheStepThatFailed) {
  // For this scope the environment variable points at a folder that does not exist, so
  // FixtureSkin's first copy fails and Made names that step.
  qm27::testing::ScopedEnv nowhere("QM27T_TEST_SOURCE_DIR", "/nonexistent-qm27-source");
  const test::FixtureSkin skin;
  const ::testing::AssertionResult made = skin.Made();
  EXPECT_FALSE(made);
  EXPECT_THAT(made.message(),
              ::testing::HasSubstr("copying /nonexistent-qm27-source/test/data/Setup.ini failed"));
}

}  // namespace
}  // namespace qm27
