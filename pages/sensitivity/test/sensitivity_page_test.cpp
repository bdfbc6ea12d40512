// The sensitivity page driven with real clicks and drags on the default
// skin, checked against the bytes of the bound profile record.
#include "qm27/sensitivitypage/sensitivity_page.h"

#include <gtest/gtest.h>

#include "qm27/controls/bitmap_btn.h"
#include "qm27/controls/png_slider.h"
#include "qm27/pagehost/test_application.h"
#include "qm27/pagehost/testsupport.h"

namespace qm27 {
namespace {

using testing::ChangedBytes;
using testing::Click;
using testing::FindControl;
using P = CSensitivityPage;

// Each test gets a fake host with the page added and bound to the host's current profile, which
// starts as the default profile.
class SensitivityPageTest : public ::testing::Test {
 protected:
  void SetUp() override { page_ = host_.AddPage<CSensitivityPage>(); }

  // FindControl looks the control up by its identifier among the page's children.
  CBitmapBtn* Button(int id) const { return FindControl<CBitmapBtn>(*page_, id); }
  CPngHSliderBar* Slider(int id) const { return FindControl<CPngHSliderBar>(*page_, id); }
  // This is the record the page edits, so writes here take effect on the page only after Rebind.
  ProfileRecord& Record() { return host_.Current(); }
  // Which level selectors are checked, and in row `level` which value choosers.
  std::vector<int> CheckedSelectors() const {
    std::vector<int> checked;
    for (int level = 0; level < P::kLevels; ++level)
      if (Button(P::LevelSelectorId(level))->GetCheck()) checked.push_back(level);
    return checked;
  }
  std::vector<int> CheckedValues(int level) const {
    std::vector<int> checked;
    for (int value = 0; value < P::kValues; ++value)
      if (Button(P::ValueChooserId(level, value))->GetCheck()) checked.push_back(value);
    return checked;
  }
  // Binding again runs Refresh, which shows record changes made directly by a test.
  void Rebind() { page_->Bind(host_.Binding()); }

  testing::FakeHost host_;
  CSensitivityPage* page_ = nullptr;
};

TEST(FactorCodes, EveryPositionRoundTripsAndOtherCodesHaveNone) {
  // A round trip through both functions gives back every position 0..10.
  for (int pos = 0; pos < kFactorPositions; ++pos) EXPECT_EQ(FactorPosition(FactorCode(pos)), pos);
  EXPECT_EQ(FactorCode(0), 0x1A);
  EXPECT_EQ(FactorCode(5), 0x11);
  EXPECT_EQ(FactorCode(10), 0x21);
  EXPECT_EQ(FactorCode(-1), 0);
  EXPECT_EQ(FactorCode(11), 0);
  // 2/10 is the same fraction as 1/5 but not the same code.
  for (uint8_t code : {0x00, 0x2A, 0x12, 0x55, 0xFF}) EXPECT_EQ(FactorPosition(code), -1) << int(code);
}

// The count includes the display-only buttons, each caption twin is checked against its chooser's
// place moved down 11 pixels.
TEST_F(SensitivityPageTest, CreatesEveryControlOfItsSection) {
  EXPECT_EQ(page_->findChildren<CPngHSliderBar*>().size(), 2);
  // The lock, 6 selectors, 36 choosers, 6 level captions, 36 value captions.
  EXPECT_EQ(page_->findChildren<CBitmapBtn*>().size(), 1 + 6 + 36 + 6 + 36);
  for (int level = 0; level < P::kLevels; ++level) {
    for (int value = 0; value < P::kValues; ++value) {
      const CBitmapBtn* chooser = Button(P::ValueChooserId(level, value));
      const CBitmapBtn* caption = Button(P::ValueCaptionId(level, value));
      ASSERT_NE(chooser, nullptr);
      ASSERT_NE(caption, nullptr);
      EXPECT_EQ(caption->geometry(), chooser->geometry().translated(0, 11));
    }
  }
}

TEST_F(SensitivityPageTest, BindShowsTheRecord) {
  // The default profile: levels 0..5 on values 0..5, level 5 current, both factors 1/1.
  EXPECT_EQ(CheckedSelectors(), std::vector<int>{5});
  for (int level = 0; level < P::kLevels; ++level) EXPECT_EQ(CheckedValues(level), std::vector<int>{level});
  EXPECT_EQ(Slider(P::kIdXSlider)->GetPos(), 5);
  EXPECT_EQ(Slider(P::kIdYSlider)->GetPos(), 5);
  EXPECT_EQ(Button(P::kIdLock)->GetCheck(), 0);

  // dpiLevels bytes 0x33, 0x05 and 0x21 give levels 0..5 the values 3, 3, 5, 0, 1 and 2, taking
  // the low nibble first.
  ProfileRecord& other = host_.profiles[2];
  other.dpiLevels[0] = 0x33;
  other.dpiLevels[1] = 0x05;
  other.dpiLevels[2] = 0x21;
  other.sensitivityX = 0x95;
  other.sensitivityY = 0x15;
  other.currentDpiLevel = 1;
  host_.current = 2;
  Rebind();
  EXPECT_EQ(CheckedSelectors(), std::vector<int>{1});
  const int values[6] = {3, 3, 5, 0, 1, 2};
  for (int level = 0; level < P::kLevels; ++level)
    EXPECT_EQ(CheckedValues(level), std::vector<int>{values[level]}) << level;
  // 0x95 stands for 9/5, which is table position 9; 0x15 stands for 1/5, which is position 1.
  EXPECT_EQ(Slider(P::kIdXSlider)->GetPos(), 9);
  EXPECT_EQ(Slider(P::kIdYSlider)->GetPos(), 1);
}

TEST_F(SensitivityPageTest, FactorCodeOutsideTheTableShowsPositionZeroAndStoresItsCode) {
  for (bool xAxis : {true, false}) {
    SCOPED_TRACE(xAxis ? "X" : "Y");
    Record() = DefaultProfile(0);
    (xAxis ? Record().sensitivityX : Record().sensitivityY) = 0x2A;
    Rebind();
    EXPECT_EQ(Slider(xAxis ? P::kIdXSlider : P::kIdYSlider)->GetPos(), 0);
    EXPECT_EQ(Slider(xAxis ? P::kIdYSlider : P::kIdXSlider)->GetPos(), 5);
    const ProfileRecord before = Record();
    // Clicking a selector runs Store, which writes code 0x1A for the slider at position 0.
    // ChangedBytes lists each differing byte as offset:old>new, and sensitivityX and sensitivityY
    // sit at 5786 and 5787.
    Click(Button(P::LevelSelectorId(5)));  // any click stores the page
    EXPECT_EQ(ChangedBytes(before, Record()), xAxis ? "5786:2A>1A" : "5787:2A>1A");
  }
}

TEST_F(SensitivityPageTest, LevelNibblesAboveSevenReadAsTheirLowThreeBits) {
  // Nibbles 8..13 stand for values 0..5; 15 for 7, which no chooser shows.
  Record().dpiLevels[0] = 0x98;
  Record().dpiLevels[1] = 0xBA;
  Record().dpiLevels[2] = 0xFC;
  Rebind();
  for (int level = 0; level < 5; ++level) EXPECT_EQ(CheckedValues(level), std::vector<int>{level}) << level;
  EXPECT_TRUE(CheckedValues(5).empty());
  const ProfileRecord before = Record();
  Click(Button(P::LevelSelectorId(5)));
  // Store writes back only the masked values. For example, 0xBA becomes (3 << 4) + 2 = 0x32, and
  // 0xFC becomes 0x74.
  EXPECT_EQ(ChangedBytes(before, Record()), "5782:98>10 5783:BA>32 5784:FC>74");
}

TEST_F(SensitivityPageTest, ValueChooserInAnotherRowChangesThatLevelOnly) {
  const ProfileRecord before = Record();
  Click(Button(P::ValueChooserId(2, 4)));
  // Level 2 is the low nibble of byte 5783; the current level stays 5.
  EXPECT_EQ(ChangedBytes(before, Record()), "5783:32>34");
  EXPECT_EQ(CheckedValues(2), std::vector<int>{4});
  EXPECT_EQ(CheckedSelectors(), std::vector<int>{5});

  // Level 5 is the high nibble of byte 5784, so value 0 turns 0x54 into 0x04.
  Click(Button(P::ValueChooserId(5, 0)));
  EXPECT_EQ(ChangedBytes(before, Record()), "5783:32>34 5784:54>04");
  EXPECT_EQ(CheckedSelectors(), std::vector<int>{5});
}

TEST_F(SensitivityPageTest, LevelSelectorMakesItsLevelCurrent) {
  const ProfileRecord before = Record();
  Click(Button(P::LevelSelectorId(2)));
  // The current level is byte 5816.
  EXPECT_EQ(ChangedBytes(before, Record()), "5816:05>02");
  EXPECT_EQ(CheckedSelectors(), std::vector<int>{2});
  // A second click stores the same level again, so the record and the checks stay as they were.
  Click(Button(P::LevelSelectorId(2)));  // again: no change
  EXPECT_EQ(ChangedBytes(before, Record()), "5816:05>02");
  EXPECT_EQ(CheckedSelectors(), std::vector<int>{2});
}

TEST_F(SensitivityPageTest, SliderDragStoresItsFactorOnlyWhileUnlocked) {
  CPngHSliderBar* x = Slider(P::kIdXSlider);
  const ProfileRecord before = Record();
  // The page stores only the X code: position 8 is 0x85. Y stays at 5 because the lock is off.
  testing::DragThumbTo(x, testing::SliderPosX(x, 8));
  EXPECT_EQ(x->GetPos(), 8);
  EXPECT_EQ(Slider(P::kIdYSlider)->GetPos(), 5);
  EXPECT_EQ(ChangedBytes(before, Record()), "5786:11>85");

  // A click on the bar beside the thumb jumps there.
  CPngHSliderBar* y = Slider(P::kIdYSlider);
  // A click near the left end of the bar moves Y to position 0, which stores 0x1A.
  QTest::mouseClick(y, Qt::LeftButton, {}, QPoint(1, y->height() / 2));
  testing::Pump();
  EXPECT_EQ(ChangedBytes(before, Record()), "5786:11>85 5787:11>1A");
}

TEST_F(SensitivityPageTest, LockMovesBothSliders) {
  Record().sensitivityX = 0x45;  // position 4
  Record().sensitivityY = 0x85;  // position 8
  Rebind();
  ProfileRecord before = Record();
  // Switching the lock on stores both as they stand, then shows Y at X's position.
  Click(Button(P::kIdLock));
  EXPECT_EQ(Button(P::kIdLock)->GetCheck(), 1);
  // Only xySync (byte 5880) changes, because Store writes both factor codes as they stood.
  EXPECT_EQ(ChangedBytes(before, Record()), "5880:00>01");
  // Y shows X's position while the record still holds Y's old code 0x85.
  EXPECT_EQ(Slider(P::kIdYSlider)->GetPos(), 4);

  // Dragging Y takes X along; both codes are stored equal.
  before = Record();
  CPngHSliderBar* y = Slider(P::kIdYSlider);
  testing::DragThumbTo(y, testing::SliderPosX(y, 7));
  // Moving Y also moves X because of the lock, and the next Store writes the same code to both.
  EXPECT_EQ(Slider(P::kIdXSlider)->GetPos(), 7);
  EXPECT_EQ(y->GetPos(), 7);
  EXPECT_EQ(ChangedBytes(before, Record()), "5786:45>75 5787:85>75");

  CPngHSliderBar* x = Slider(P::kIdXSlider);
  testing::DragThumbTo(x, testing::SliderPosX(x, 2));
  EXPECT_EQ(Record().sensitivityX, 0x25);
  EXPECT_EQ(Record().sensitivityY, 0x25);

  // Unlocked again, the sliders part.
  Click(Button(P::kIdLock));
  EXPECT_EQ(Record().xySync, 0);
  // With the lock off, moving X leaves Y at 0x25.
  testing::DragThumbTo(x, testing::SliderPosX(x, 10));
  EXPECT_EQ(Record().sensitivityX, 0x21);
  EXPECT_EQ(Record().sensitivityY, 0x25);
}

TEST_F(SensitivityPageTest, LockedRecordShowsBothSlidersAtTheXFactor) {
  Record().sensitivityX = 0x65;
  Record().sensitivityY = 0x15;
  Record().xySync = 1;
  Rebind();
  EXPECT_EQ(Slider(P::kIdXSlider)->GetPos(), 6);
  EXPECT_EQ(Slider(P::kIdYSlider)->GetPos(), 6);
  EXPECT_EQ(Record().sensitivityY, 0x15);  // showing stores nothing
  Click(Button(P::LevelSelectorId(0)));
  // The next Store writes the displayed position, so Y's code takes X's value 0x65.
  EXPECT_EQ(Record().sensitivityY, 0x65);
}

TEST_F(SensitivityPageTest, DisplayOnlyButtonsChangeNothing) {
  const ProfileRecord before = Record();
  // Caption clicks return before Store, so no byte changes.
  Click(Button(P::LevelCaptionId(1)));
  Click(Button(P::ValueCaptionId(3, 2)));
  EXPECT_EQ(ChangedBytes(before, Record()), "");
  EXPECT_EQ(CheckedValues(3), std::vector<int>{3});
}

TEST(SensitivityPageUnbound, StartsAtZeroWithTheFirstLevelAndStoresNothing) {
  testing::FakeHost host;
  // The page is created but never bound, so record_ stays null.
  auto* page = new CSensitivityPage(testing::DefaultSkin(), host, &host.window);
  host.pages[PageRole::kSensitivity] = page;
  ASSERT_TRUE(page->Create());
  // These are the values LoadSkin sets, because Refresh returns without a record.
  EXPECT_EQ(FindControl<CPngHSliderBar>(*page, P::kIdXSlider)->GetPos(), 0);
  EXPECT_EQ(FindControl<CPngHSliderBar>(*page, P::kIdYSlider)->GetPos(), 0);
  EXPECT_EQ(FindControl<CBitmapBtn>(*page, P::LevelSelectorId(0))->GetCheck(), 1);
  const ProfileSet before = host.profiles;
  Click(FindControl<CBitmapBtn>(*page, P::ValueChooserId(1, 1)));
  Click(FindControl<CBitmapBtn>(*page, P::kIdLock));
  // Store returns without a record, so these clicks write nothing.
  EXPECT_EQ(ChangedBytes(before, host.profiles), "");
}

TEST_F(SensitivityPageTest, Screenshot) {
  Click(Button(P::ValueChooserId(4, 1)));
  Record().sensitivityX = 0x85;
  Record().sensitivityY = 0x35;
  Record().currentDpiLevel = 2;
  Rebind();
  const QImage before = page_->grab().toImage();
  testing::SaveScreenshot(*page_, "page-sensitivity");
  Click(Button(P::LevelSelectorId(0)));
  // Level 2 was current before this click, so checking selector 0 changes what is drawn.
  EXPECT_NE(page_->grab().toImage(), before);  // the checked selector is drawn
}

TEST(SensitivityPageWithoutSkin, BindsAndStoresNothing) {
  testing::EmptySkin empty;
  testing::FakeHost host(empty.Ini());
  const ProfileSet before = host.profiles;
  // With an empty skin, LoadSkin creates no controls, and the guards keep Bind and Store from
  // touching the record.
  testing::AddUnskinnedPage<CSensitivityPage>(host, empty.Ini());
  EXPECT_EQ(testing::ChangedBytes(before, host.profiles), "");
}

}  // namespace
}  // namespace qm27
