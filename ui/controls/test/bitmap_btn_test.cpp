/*
 * Tests CBitmapBtn: which state picture it shows, how a disabled face is greyed, how clicks reach
 * the parent as command messages and Qt signals, the toggle and pressed-look switches, hover with
 * mouse capture, caption layout, and loading pictures from files. Most tests use a fixture that
 * places button 7 in a RecordingWindow. Its four state pictures differ only in their blue channel,
 * so one shown pixel tells which picture is up. The pictures are coded per pixel from their
 * coordinates, so a shown pixel also shows where in the source it was cut.
 */
#include "qm27/controls/bitmap_btn.h"

#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

#include <gtest/gtest.h>

#include "fixture_skin.h"

namespace qm27 {
namespace {

using test::CodedPicture;
using test::CodedPixel;

// The button's place in its parent and the part cut from each source picture. Shown pixel (x, y)
// should be the coded pixel (60 + x, 50 + y).
const QRect kRect(60, 50, 48, 20);

class BitmapBtnTest : public ::testing::Test {
 protected:
  // The button is created at kRect with identifier 7. SetImages takes the pictures in the order
  // normal, over, down, disabled.
  void SetUp() override {
    test::App();
    parent_.resize(test::kMainWidth, test::kMainHeight);
    button_ = new CBitmapBtn(&parent_, 7);
    button_->Create(kRect, 7);
    button_->SetImages(kRect, &normal_, &over_, &down_, &disabled_);
  }

  // The state picture shown, told by the blue of a pixel away from any caption.
  int ShownBlue() { return qBlue(button_->grab().toImage().pixel(1, 1)); }

  // Hover and capture tests need a visible, active window. The wait fails the test if activation
  // never comes.
  void ShowAndActivate() {
    parent_.show();
    parent_.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&parent_));
  }

  // The event's own button is NoButton, while `buttons` gives the buttons held during the move.
  // sendEvent delivers it at once, so its effect can be checked right after the call.
  void SendMove(QPoint pos, Qt::MouseButtons buttons) {
    QMouseEvent move(QEvent::MouseMove, pos, button_->mapToGlobal(pos), Qt::NoButton, buttons,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(button_, &move);
  }

  // The four pictures differ only in blue, which is what ShownBlue reads.
  QImage normal_ = CodedPicture(test::kNormalBlue);
  QImage over_ = CodedPicture(test::kOverBlue);
  QImage down_ = CodedPicture(test::kDownBlue);
  QImage disabled_ = CodedPicture(test::kDisabledBlue);
  test::RecordingWindow parent_;
  CBitmapBtn* button_ = nullptr;
};

// The grab is the rectangle's size, and its far corner (47, 19) is source pixel (107, 69).
// Pictures handed over in memory do not count as coming from files, and the size hint is the
// rectangle.
TEST_F(BitmapBtnTest, StatePicturesAreCutAtTheRectangle) {
  const QImage shown = button_->grab().toImage();
  ASSERT_EQ(shown.size(), kRect.size());
  EXPECT_EQ(shown.pixel(0, 0), CodedPixel(kRect.x(), kRect.y(), test::kNormalBlue));
  EXPECT_EQ(shown.pixel(47, 19), CodedPixel(kRect.x() + 47, kRect.y() + 19, test::kNormalBlue));
  EXPECT_FALSE(button_->PicturesFromFiles());
  EXPECT_EQ(button_->sizeHint(), kRect.size());
}

// Without a down picture, the checked state shows neither the down picture nor the normal one.
TEST_F(BitmapBtnTest, NullSourceLeavesAStateWithoutPicture) {
  button_->SetImages(kRect, &normal_, nullptr, nullptr, nullptr);
  button_->SetCheck(1);
  const QImage shown = button_->grab().toImage();
  EXPECT_NE(qBlue(shown.pixel(1, 1)), test::kDownBlue);
  EXPECT_NE(qBlue(shown.pixel(1, 1)), test::kNormalBlue);
}

// SetCheck is ignored while the button is disabled, both when setting and when clearing the check.
TEST_F(BitmapBtnTest, SetCheckOnADisabledButtonChangesNothing) {
  button_->setEnabled(false);
  button_->SetCheck(1);
  EXPECT_EQ(button_->GetCheck(), 0);
  EXPECT_EQ(ShownBlue(), test::kDisabledBlue);
  button_->setEnabled(true);
  button_->SetCheck(1);
  EXPECT_EQ(button_->GetCheck(), 1);
  EXPECT_EQ(ShownBlue(), test::kDownBlue);
  button_->setEnabled(false);
  button_->SetCheck(0);
  EXPECT_EQ(button_->GetCheck(), 1);
}

// Every pixel must be the disabled picture's, so the "OK" caption must not be drawn.
TEST_F(BitmapBtnTest, DisabledButtonShowsOnlyItsDisabledPicture) {
  button_->SetCaption("OK");
  button_->setEnabled(false);
  const QImage shown = button_->grab().toImage();
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x)
      ASSERT_EQ(shown.pixel(x, y), CodedPixel(kRect.x() + x, kRect.y() + y, test::kDisabledBlue))
          << "no caption on a disabled button, at " << x << "," << y;
}

// A greyed face: every pixel grey, none as in the normal face, and the
// spread between its lightest and darkest pixel at most half the normal one.
void ExpectGreyedNormalFace(const QImage& shown, const QImage& normal) {
  ASSERT_EQ(shown.size(), normal.size());
  // The bounds start at opposite ends so the first pixel sets both. The shown face is grey, so its
  // red channel is its grey level.
  int minShown = 255, maxShown = 0, minNormal = 255, maxNormal = 0;
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x) {
      const QRgb face = shown.pixel(x, y);
      ASSERT_TRUE(qRed(face) == qGreen(face) && qGreen(face) == qBlue(face)) << x << "," << y;
      ASSERT_NE(face, normal.pixel(x, y)) << x << "," << y;
      minShown = std::min(minShown, qRed(face));
      maxShown = std::max(maxShown, qRed(face));
      minNormal = std::min(minNormal, qGray(normal.pixel(x, y)));
      maxNormal = std::max(maxNormal, qGray(normal.pixel(x, y)));
    }
  // The normal face needs real contrast, or halving its spread proves nothing.
  EXPECT_GT(maxNormal - minNormal, 20);
  // The + 1 allows for rounding; for example, a normal spread of 61 allows a shown spread of 31.
  EXPECT_LE(maxShown - minShown, (maxNormal - minNormal) / 2 + 1);
}

// Pages and dialogs hand their normal picture over as the disabled one; the
// button must still look unavailable then.
TEST_F(BitmapBtnTest, DisabledFaceEqualToTheNormalOneIsGreyed) {
  // The test hands over the same pixels three ways: the same object, an implicitly shared QImage
  // copy, and a deep copy with its own data. The button must grey the face in every case.
  const QImage sharedCopy = normal_;
  QImage deepCopy = normal_.copy();
  struct Case {
    const char* name;
    const QImage* disabled;
  } cases[] = {{"same picture", &normal_}, {"shared copy", &sharedCopy}, {"equal pixels", &deepCopy}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    button_->SetImages(kRect, &normal_, &over_, &down_, c.disabled);
    button_->setEnabled(false);
    // The button shows the kRect cut of the normal picture, so that cut is what the greyed face is
    // compared with.
    ExpectGreyedNormalFace(button_->grab().toImage(), normal_.copy(kRect));
    button_->setEnabled(true);
    // Enabling the button again brings the normal picture back.
    EXPECT_EQ(ShownBlue(), test::kNormalBlue);
  }
}

// Uses the same file for all four states. The whole file is compared, because resizing to the size
// hint shows the full picture.
TEST(BitmapBtnFiles, DisabledFileEqualToTheNormalOneIsGreyed) {
  test::App();
  test::FixtureSkin skin;
  ASSERT_TRUE(skin.Made());
  CBitmapBtn button;
  const QString normal = skin.Path("pics/dialog_normal.png");
  ASSERT_TRUE(button.LoadImages(normal, normal, normal, normal));
  button.resize(button.sizeHint());
  button.setEnabled(false);
  ExpectGreyedNormalFace(button.grab().toImage(), QImage(normal));
}

// The command is delivered synchronously, so it is already in the log without processing events.
// wParam packs identifier 7 with the clicked notification, and lParam is the button's handle.
TEST_F(BitmapBtnTest, PushButtonClickSendsTheCommandAtOnce) {
  QTest::mouseClick(button_, Qt::LeftButton);
  const auto commands = parent_.Take(kWmCommand);
  ASSERT_EQ(commands.size(), 1u) << "sent, not posted";
  EXPECT_EQ(commands[0].wParam, win::MakeCommandWParam(7, win::kBnClicked));
  EXPECT_EQ(commands[0].lParam, win::HandleOf(button_));
  EXPECT_EQ(button_->GetCheck(), 0) << "a push button does not check itself";
}

// In toggle mode the press alone changes nothing. The release flips the check and posts the
// command, so it shows up only after processEvents.
TEST_F(BitmapBtnTest, ToggleModeFlipsOnReleaseAndPostsTheCommand) {
  button_->SetToggleMode(true);
  QTest::mousePress(button_, Qt::LeftButton);
  EXPECT_EQ(button_->GetCheck(), 0);
  QTest::mouseRelease(button_, Qt::LeftButton);
  EXPECT_EQ(button_->GetCheck(), 1);
  EXPECT_TRUE(parent_.Take(kWmCommand).empty()) << "posted, not sent";
  QCoreApplication::processEvents();
  const auto commands = parent_.Take(kWmCommand);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(win::CommandId(commands[0].wParam), 7);
  EXPECT_EQ(commands[0].lParam, win::HandleOf(button_));
  EXPECT_EQ(ShownBlue(), test::kDownBlue);

  // A second full click clears the check and brings back the normal picture.
  QTest::mouseClick(button_, Qt::LeftButton);
  EXPECT_EQ(button_->GetCheck(), 0);
  EXPECT_EQ(ShownBlue(), test::kNormalBlue);
}

// A release at (-20, -20) lies outside the button.
TEST_F(BitmapBtnTest, ToggleReleasedOutsideTheButtonDoesNotFlip) {
  button_->SetToggleMode(true);
  QTest::mousePress(button_, Qt::LeftButton);
  QTest::mouseRelease(button_, Qt::LeftButton, {}, QPoint(-20, -20));
  EXPECT_EQ(button_->GetCheck(), 0);
  QCoreApplication::processEvents();
  EXPECT_TRUE(parent_.Take(kWmCommand).empty());
}

// Toggle mode is switched on too, to show that a disabled button neither checks itself nor posts.
TEST_F(BitmapBtnTest, DisabledButtonIgnoresClicks) {
  button_->setEnabled(false);
  button_->SetToggleMode(true);
  QTest::mouseClick(button_, Qt::LeftButton);
  QCoreApplication::processEvents();
  EXPECT_TRUE(parent_.Take(kWmCommand).empty());
  EXPECT_EQ(button_->GetCheck(), 0);
}

// By default a press shows the down picture. The cases then show that only both pressed-look flags
// together keep it.
TEST_F(BitmapBtnTest, PressedShowsTheDownPictureOnlyWithBothPressedLookFlags) {
  QTest::mousePress(button_, Qt::LeftButton);
  EXPECT_EQ(ShownBlue(), test::kDownBlue);
  QTest::mouseRelease(button_, Qt::LeftButton);

  struct Case {
    bool first, second;
    int pressedBlue;
  };
  for (const Case c : {Case{true, false, test::kNormalBlue}, Case{false, true, test::kNormalBlue},
                       Case{false, false, test::kNormalBlue}, Case{true, true, test::kDownBlue}}) {
    button_->SetPressedLook(c.first, c.second);
    QTest::mousePress(button_, Qt::LeftButton);
    EXPECT_EQ(ShownBlue(), c.pressedBlue) << c.first << c.second;
    QTest::mouseRelease(button_, Qt::LeftButton);
  }
}

// With both flags off, hovering brings no over picture, but checking still shows the down picture.
TEST_F(BitmapBtnTest, WithoutPressedLookOnlyTheCheckedStateChangesThePicture) {
  ShowAndActivate();
  button_->SetPressedLook(false, false);
  SendMove(QPoint(5, 5), Qt::NoButton);
  EXPECT_EQ(ShownBlue(), test::kNormalBlue) << "no hover picture";
  button_->SetCheck(1);
  EXPECT_EQ(ShownBlue(), test::kDownBlue);
}

// The same clicks through Qt's state and signals, beside the messages.
TEST_F(BitmapBtnTest, ClicksSpeakQtToo) {
  // A push button never becomes checked and never emits toggled. A toggle button flips and reports
  // true, then false. clicked carries the checked state after its click.
  const struct {
    const char* name;
    bool toggleMode;
    std::vector<bool> toggles;  // what `toggled` reports after two clicks
    bool checkedAfterEach[2];
  } cases[] = {
      {"push", false, {}, {false, false}},
      {"toggle", true, {true, false}, {true, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    button_->SetToggleMode(c.toggleMode);
    EXPECT_EQ(button_->property("toggleMode").toBool(), c.toggleMode);
    QSignalSpy toggled(button_, &QAbstractButton::toggled);
    QSignalSpy clicked(button_, &QAbstractButton::clicked);
    for (bool checkedAfter : c.checkedAfterEach) {
      QTest::mouseClick(button_, Qt::LeftButton);
      EXPECT_EQ(button_->isChecked(), checkedAfter);
      EXPECT_EQ(button_->GetCheck(), checkedAfter ? 1 : 0);
    }
    std::vector<bool> toggles;
    for (const QList<QVariant>& signal : toggled) toggles.push_back(signal.at(0).toBool());
    EXPECT_EQ(toggles, c.toggles);
    ASSERT_EQ(clicked.count(), 2);
    EXPECT_EQ(clicked.at(0).at(0).toBool(), c.checkedAfterEach[0]);
    // Toggle mode posts its commands, so they are counted only after processing events. Take also
    // empties the log for the next case.
    QCoreApplication::processEvents();
    EXPECT_EQ(parent_.Take(kWmCommand).size(), 2u) << "the messages still go to the parent";
  }
}

// SetCheck and Qt's setChecked share one state, and each change emits toggled once.
TEST_F(BitmapBtnTest, CheckedStateIsQtsOwnForPushButtonsToo) {
  QSignalSpy toggled(button_, &QAbstractButton::toggled);
  button_->SetCheck(1);
  EXPECT_TRUE(button_->isChecked());
  EXPECT_EQ(ShownBlue(), test::kDownBlue);
  button_->setChecked(false);  // Qt's setter is the same state
  EXPECT_EQ(button_->GetCheck(), 0);
  EXPECT_EQ(ShownBlue(), test::kNormalBlue);
  EXPECT_EQ(toggled.count(), 2);
  button_->setEnabled(false);
  button_->SetCheck(1);
  EXPECT_EQ(toggled.count(), 2) << "SetCheck leaves a disabled button alone";
}

// Setting the property to true turns both pressed-look switches back on, so a press shows the down
// picture again.
TEST_F(BitmapBtnTest, PressFeedbackIsOnePropertyForBothSwitches) {
  EXPECT_TRUE(button_->property("pressFeedback").toBool());
  button_->SetPressedLook(true, false);
  EXPECT_FALSE(button_->PressFeedback());
  ASSERT_TRUE(button_->setProperty("pressFeedback", true));
  QTest::mousePress(button_, Qt::LeftButton);
  EXPECT_EQ(ShownBlue(), test::kDownBlue);
  QTest::mouseRelease(button_, Qt::LeftButton);
}

// Entering the button reports true and leaving it at (-3, 5) reports false, exactly once each.
TEST_F(BitmapBtnTest, HoverIsAPropertyWithASignal) {
  ShowAndActivate();
  QSignalSpy hover(button_, &CBitmapBtn::hoverChanged);
  SendMove(QPoint(5, 5), Qt::NoButton);
  EXPECT_TRUE(button_->property("hovered").toBool());
  SendMove(QPoint(-3, 5), Qt::NoButton);
  EXPECT_FALSE(button_->property("hovered").toBool());
  ASSERT_EQ(hover.count(), 2);
  EXPECT_TRUE(hover.at(0).at(0).toBool());
  EXPECT_FALSE(hover.at(1).at(0).toBool());
}

// Hover takes the mouse capture, so the button still gets the move at (-3, 5) outside itself. That
// move ends the hover and releases the capture.
TEST_F(BitmapBtnTest, HoverCapturesTheMouseUntilThePointerLeaves) {
  ShowAndActivate();
  SendMove(QPoint(5, 5), Qt::NoButton);
  EXPECT_TRUE(button_->IsHover());
  EXPECT_EQ(win::GetCapture(), button_);
  EXPECT_EQ(ShownBlue(), test::kOverBlue);

  SendMove(QPoint(-3, 5), Qt::NoButton);  // the captured button sees the pointer leave
  EXPECT_FALSE(button_->IsHover());
  EXPECT_EQ(win::GetCapture(), nullptr);
  EXPECT_EQ(ShownBlue(), test::kNormalBlue);
}

// Moving out with the left button held ends the hover, but the capture stays until the release,
// even when the release is off the button.
TEST_F(BitmapBtnTest, LeavingWithTheLeftButtonHeldKeepsTheCapture) {
  ShowAndActivate();
  SendMove(QPoint(5, 5), Qt::NoButton);
  SendMove(QPoint(-3, 5), Qt::LeftButton);
  EXPECT_FALSE(button_->IsHover());
  EXPECT_EQ(win::GetCapture(), button_);
  QTest::mouseRelease(button_, Qt::LeftButton, {}, QPoint(-3, 5));
  EXPECT_EQ(win::GetCapture(), nullptr) << "released with the button, off the button";
}

// A move arriving with the left button already held neither hovers nor captures.
TEST_F(BitmapBtnTest, DragFromElsewhereDoesNotLightTheButtonUp) {
  ShowAndActivate();
  SendMove(QPoint(5, 5), Qt::LeftButton);
  EXPECT_FALSE(button_->IsHover());
  EXPECT_NE(win::GetCapture(), button_);
}

// When another widget takes the capture, the hover ends and the button must not take the capture
// back. The release keeps the capture from leaking into later tests.
TEST_F(BitmapBtnTest, HoverEndsWhenAnotherWindowTakesTheCapture) {
  ShowAndActivate();
  SendMove(QPoint(5, 5), Qt::NoButton);
  ASSERT_TRUE(button_->IsHover());
  QWidget other(&parent_);
  win::SetCapture(&other);
  EXPECT_FALSE(button_->IsHover());
  EXPECT_EQ(win::GetCapture(), &other) << "the button must not take the capture from its successor";
  win::ReleaseCapture(&other);
}

// When the focus moves to another widget, the hover ends. The release at the end drops any capture
// the button still holds.
TEST_F(BitmapBtnTest, HoverEndsWithTheKeyboardFocus) {
  ShowAndActivate();
  button_->setFocus();
  SendMove(QPoint(5, 5), Qt::NoButton);
  ASSERT_TRUE(button_->IsHover());
  QWidget other(&parent_);
  other.setFocusPolicy(Qt::StrongFocus);
  other.show();
  other.setFocus();
  EXPECT_FALSE(button_->IsHover());
  win::ReleaseCapture(button_);
}

// Moves reach the parent in its own coordinates: (3, 4) in a button placed at (20, 10) arrives as
// (23, 14). processEvents lets a queued forward arrive.
TEST_F(BitmapBtnTest, MouseMovesGoOnToTheParent) {
  class MoveLog : public QWidget {
   public:
    using QWidget::QWidget;
    std::vector<QPoint> moves;

   protected:
    void mouseMoveEvent(QMouseEvent* e) override { moves.push_back(e->position().toPoint()); }
  } parent;
  parent.setMouseTracking(true);
  parent.resize(200, 100);
  CBitmapBtn button(&parent, 1);
  button.Create(QRect(20, 10, 40, 20), 1);
  QMouseEvent move(QEvent::MouseMove, QPoint(3, 4), button.mapToGlobal(QPoint(3, 4)), Qt::NoButton,
                   Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&button, &move);
  QCoreApplication::processEvents();
  ASSERT_EQ(parent.moves.size(), 1u);
  EXPECT_EQ(parent.moves[0], QPoint(23, 14));
}

// Bounding box of the caption's pixels (pure red text on a black face).
QRect CaptionBox(const QImage& image) {
  // A null QRect united with a one-pixel rect becomes that rect. The thresholds keep red text,
  // including its antialiased edges, and exclude the black face and green highlight text.
  QRect box;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qRed(image.pixel(x, y)) > 100 && qGreen(image.pixel(x, y)) < 60) box |= QRect(x, y, 1, 1);
  return box;
}

// Every state shows the same 100x60 black face. The first text colour is red and the second is
// green, which the checked test shows is the one used when checked. parent_ is declared before
// button_, so it exists when the button is built.
class BitmapBtnCaptionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::App();
    face_.fill(Qt::black);
    button_.Create(QRect(0, 0, 100, 60), 3);
    button_.SetImages(QRect(0, 0, 100, 60), &face_, &face_, &face_, &face_);
    button_.SetTextColors(QColor(255, 0, 0), QColor(0, 255, 0));
    button_.SetFontHeight(14);
  }
  QImage face_{100, 60, QImage::Format_RGB32};
  QWidget parent_;
  CBitmapBtn button_{&parent_};
};

// The caption is centred on (50, 30) within 3 and 4 pixels, and is wider than tall because it runs
// horizontally.
TEST_F(BitmapBtnCaptionTest, CentredCaption) {
  button_.SetCaption("Hello");
  const QRect box = CaptionBox(button_.grab().toImage());
  ASSERT_FALSE(box.isEmpty());
  EXPECT_NEAR(box.center().x(), 50, 3);
  EXPECT_NEAR(box.center().y(), 30, 4);
  EXPECT_GT(box.width(), box.height());
}

// With offset 0 the caption starts within 2 pixels of the left edge; offset 10 moves it to between
// 10 and 12.
TEST_F(BitmapBtnCaptionTest, LeftCaptionWithOffset) {
  button_.SetCaption("Hello", 0, CBitmapBtn::kLeft);
  EXPECT_LE(CaptionBox(button_.grab().toImage()).left(), 2);
  button_.SetCaption("Hello", 10, CBitmapBtn::kLeft);
  const QRect box = CaptionBox(button_.grab().toImage());
  EXPECT_GE(box.left(), 10);
  EXPECT_LE(box.left(), 12);
}

TEST_F(BitmapBtnCaptionTest, RotatedCaptionRunsDownTheMiddle) {
  // Create and SetImages are called again for a tall 40x100 button with a matching face.
  button_.Create(QRect(0, 0, 40, 100), 3);
  face_ = QImage(40, 100, QImage::Format_RGB32);
  face_.fill(Qt::black);
  button_.SetImages(QRect(0, 0, 40, 100), &face_, &face_, &face_, &face_);
  button_.SetCaption("Hello", 0, CBitmapBtn::kRotated270);
  const QRect box = CaptionBox(button_.grab().toImage());
  ASSERT_FALSE(box.isEmpty());
  // Rotated text is taller than wide and centred on (20, 50).
  EXPECT_GT(box.height(), box.width());
  EXPECT_NEAR(box.center().x(), 20, 3);
  EXPECT_NEAR(box.center().y(), 50, 4);
}

// The long text must be elided so that no red pixel falls outside the 40x20 caption rectangle at
// (10, 10).
TEST_F(BitmapBtnCaptionTest, CaptionRectangleElidesLongText) {
  button_.SetCaptionRect(QRect(10, 10, 40, 20));
  button_.SetCaption("A caption far too long for its place");
  const QRect box = CaptionBox(button_.grab().toImage());
  ASSERT_FALSE(box.isEmpty());
  EXPECT_TRUE(QRect(10, 10, 40, 20).contains(box))
      << box.x() << "," << box.y() << " " << box.width() << "x" << box.height();
}

// When checked, the caption has no red pixels and more than five green ones.
TEST_F(BitmapBtnCaptionTest, CheckedCaptionUsesTheHighlightColour) {
  button_.SetCaption("Hello");
  button_.SetCheck(1);
  const QImage shown = button_.grab().toImage();
  EXPECT_TRUE(CaptionBox(shown).isEmpty()) << "no normal-coloured text";
  int green = 0;
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x) green += qGreen(shown.pixel(x, y)) > 100;
  EXPECT_GT(green, 5);
}

// A missing disabled file still lets LoadImages succeed, while a missing normal file makes it
// fail. The size hint is the normal file's 160x90.
TEST(BitmapBtnFiles, LoadImagesDecodesFilesAndOwnsThem) {
  test::App();
  test::FixtureSkin skin;
  ASSERT_TRUE(skin.Made());
  CBitmapBtn button;
  EXPECT_TRUE(button.LoadImages(skin.Path("pics/dialog_normal.png"), skin.Path("pics/dialog_over.png"),
                                skin.Path("pics/dialog_down.png"), skin.Path("pics/missing.png")));
  EXPECT_TRUE(button.PicturesFromFiles());
  EXPECT_EQ(button.sizeHint(), QSize(160, 90));
  EXPECT_FALSE(button.LoadImages(skin.Path("pics/missing.png"), {}, {}, {}));
}

TEST(BitmapBtnToolTip, ToolTipTextIsKept) {
  test::App();
  CBitmapBtn button;
  button.SetToolTipText("Apply");
  EXPECT_EQ(button.toolTip(), "Apply");
}

}  // namespace
}  // namespace qm27
