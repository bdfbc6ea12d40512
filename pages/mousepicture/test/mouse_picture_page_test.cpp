// The mouse picture page on the default skin: the highlight, the look that
// does not follow the pointer, and clicks passed on to the main window.
#include "qm27/mousepicturepage/mouse_picture_page.h"

#include <gtest/gtest.h>

#include "qm27/controls/bitmap_btn.h"
#include "qm27/pagehost/test_application.h"
#include "qm27/pagehost/testsupport.h"

namespace qm27 {
namespace {

using testing::FindControl;
using P = CMousePicturePage;

// Each test gets a new page added to a FakeHost; Button finds a control by its ButtonId.
class MousePicturePageTest : public ::testing::Test {
 protected:
  void SetUp() override { page_ = host_.AddPage<CMousePicturePage>(); }

  CBitmapBtn* Button(int index) const { return FindControl<CBitmapBtn>(*page_, P::ButtonId(index)); }
  // Returns the indices of the checked buttons in ascending order; it expects all nine buttons to
  // exist.
  std::vector<int> Highlighted() const {
    std::vector<int> checked;
    for (int index = 0; index < P::kButtons; ++index)
      if (Button(index)->GetCheck()) checked.push_back(index);
    return checked;
  }

  testing::FakeHost host_;
  CMousePicturePage* page_ = nullptr;
};

TEST_F(MousePicturePageTest, NineButtonsStartUnhighlighted) {
  EXPECT_EQ(page_->findChildren<CBitmapBtn*>().size(), P::kButtons);
  for (int index = 0; index < P::kButtons; ++index) ASSERT_NE(Button(index), nullptr) << index;
  EXPECT_TRUE(Highlighted().empty());
}

// Each highlight clears the one before it, so only the latest index stays checked.
TEST_F(MousePicturePageTest, HighlightLeavesOnlyTheLastButton) {
  for (int index : {4, 0, 8, 3}) {
    page_->HighlightButton(index);
    EXPECT_EQ(Highlighted(), std::vector<int>{index});
  }
}

// Indices outside 0..8, negative ones included, clear the highlight set just before.
TEST_F(MousePicturePageTest, IndexOutsideTheNineClearsAll) {
  for (int index : {9, -1, 100, -7}) {
    page_->HighlightButton(2);
    page_->HighlightButton(index);
    EXPECT_TRUE(Highlighted().empty()) << index;
  }
}

// Hovering and a held press leave the grabbed image equal to the resting one; only HighlightButton
// changes it. Pump flushes the queued mouse events.
TEST_F(MousePicturePageTest, OnlyTheHighlightChangesTheLook) {
  CBitmapBtn* button = Button(1);
  const QImage rest = button->grab().toImage();
  QTest::mouseMove(button, button->rect().center());
  QTest::mousePress(button, Qt::LeftButton, {}, button->rect().center());
  EXPECT_EQ(button->grab().toImage(), rest);
  QTest::mouseRelease(button, Qt::LeftButton, {}, button->rect().center());
  page_->HighlightButton(1);
  EXPECT_NE(button->grab().toImage(), rest);
  testing::Pump();
}

// The fake window records the press the page posts to its parent. That press must be at (0,0) with
// no modifiers, and the click must not highlight anything.
TEST_F(MousePicturePageTest, ClickIsPassedOnAsAPressAtTheWindowOrigin) {
  host_.window.presses.clear();
  testing::Click(Button(5));
  ASSERT_EQ(host_.window.presses.size(), 1u);
  EXPECT_EQ(host_.window.presses[0].pos, QPoint(0, 0));
  EXPECT_EQ(host_.window.presses[0].modifiers, Qt::NoModifier);
  EXPECT_TRUE(Highlighted().empty());
}

TEST_F(MousePicturePageTest, Screenshot) {
  page_->HighlightButton(0);
  testing::SaveScreenshot(*page_, "page-mouse-picture");
  page_->HighlightButton(4);
  const QImage wheel = page_->grab().toImage();
  testing::SaveScreenshot(*page_, "page-mouse-picture-wheel");
  // Clearing the highlight must change the picture, so the highlight on button 4 is visible.
  page_->HighlightButton(-1);
  EXPECT_NE(page_->grab().toImage(), wheel);
}

// With an empty skin LoadSkin fails before creating any button, so HighlightButton only meets null
// entries and skips them.
TEST(MousePicturePageWithoutSkin, HighlightIsSafe) {
  testing::EmptySkin empty;
  testing::FakeHost host(empty.Ini());
  auto* page = testing::AddUnskinnedPage<CMousePicturePage>(host, empty.Ini());
  page->HighlightButton(3);
  EXPECT_TRUE(page->findChildren<CBitmapBtn*>().isEmpty());
}

}  // namespace
}  // namespace qm27
