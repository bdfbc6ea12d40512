// The system page driven with real clicks and drags on the default skin,
// checked against the bytes of the bound profile record.
#include "qm27/systempage/system_page.h"

#include <gtest/gtest.h>

#include "qm27/controls/bitmap_btn.h"
#include "qm27/controls/d_marker.h"
#include "qm27/pagehost/test_application.h"
#include "qm27/pagehost/testsupport.h"

namespace qm27 {
namespace {

using testing::ChangedBytes;
using testing::Click;
using testing::FindControl;
using P = CSystemSettingPage;
// This is the number of marker positions, 0..10, which DragMarkerToStep divides the marker into.
constexpr int kSteps = P::kMarkerMaximum + 1;

class SystemPageTest : public ::testing::Test {
 protected:
  // Each test gets a fake host with the page bound to its current profile.
  void SetUp() override { page_ = host_.AddPage<CSystemSettingPage>(); }

  CBitmapBtn* Button(int id) const { return FindControl<CBitmapBtn>(*page_, id); }
  CDMarker* Marker(int id) const { return FindControl<CDMarker>(*page_, id); }
  // Double-click, pointer, horizontal, vertical.
  std::vector<int> MarkerValues() const {
    return {Marker(P::kIdDoubleClick)->GetValue(), Marker(P::kIdPointerSpeed)->GetValue(),
            Marker(P::kIdHorizontalScroll)->GetValue(), Marker(P::kIdVerticalScroll)->GetValue()};
  }
  ProfileRecord& Record() { return host_.Current(); }
  // Binding again runs Refresh, which shows record changes made directly by a test.
  void Rebind() { page_->Bind(host_.Binding()); }

  testing::FakeHost host_;
  CSystemSettingPage* page_ = nullptr;
};

TEST_F(SystemPageTest, BindShowsTheRecord) {
  // Defaults: double-click 4, pointer 4, horizontal 3 and wheel 3 (positions 2).
  EXPECT_EQ(MarkerValues(), (std::vector<int>{4, 4, 2, 2}));
  EXPECT_EQ(Button(P::kIdPrecision)->GetCheck(), 0);
  EXPECT_EQ(Button(P::kIdOnePage)->GetCheck(), 0);

  Record().doubleClickSpeed.set(10);
  Record().pointerSpeed.set(0);
  Record().horizontalScrollSpeed.set(11);
  Record().wheelScrollLines.set(1);
  Record().enhancePointerPrecision.set(1);
  // Any non-zero flag, including -1, shows as checked.
  Record().wheelScrollPage.set(-1);
  Rebind();
  // A horizontal value of 11 shows position 10, and a wheel value of 1 shows position 0.
  EXPECT_EQ(MarkerValues(), (std::vector<int>{10, 0, 10, 0}));
  EXPECT_EQ(Button(P::kIdPrecision)->GetCheck(), 1);
  EXPECT_EQ(Button(P::kIdOnePage)->GetCheck(), 1);
}

TEST_F(SystemPageTest, EachMarkerStoresItsField) {
  struct Case {
    int id;
    int step;
    const char* change;
  };
  // Each drag stores its position, plus one for the two scroll fields. So wheel step 9 writes 10
  // (0x0A), and horizontal step 5 writes 6.
  const Case cases[] = {
      {P::kIdDoubleClick, 7, "5812:04>07"},
      {P::kIdPointerSpeed, 0, "5792:04>00"},
      {P::kIdHorizontalScroll, 5, "5800:03>06"},
      {P::kIdVerticalScroll, 9, "5796:03>0A"},
  };
  for (const Case& c : cases) {
    Record() = DefaultProfile(0);
    Rebind();
    const ProfileRecord before = Record();
    testing::DragMarkerToStep(Marker(c.id), c.step, kSteps);
    EXPECT_EQ(ChangedBytes(before, Record()), c.change) << c.id;
    EXPECT_EQ(Marker(c.id)->GetValue(), c.step);
  }
}

TEST_F(SystemPageTest, RightmostWheelPositionStoresEleven) {
  const ProfileRecord before = Record();
  CDMarker* wheel = Marker(P::kIdVerticalScroll);
  // The last pixel of the marker is position 10, which stores 11.
  testing::DragMarkerTo(wheel, wheel->x() + wheel->width() - 1);
  EXPECT_EQ(wheel->GetValue(), 10);
  EXPECT_EQ(ChangedBytes(before, Record()), "5796:03>0B");
  EXPECT_EQ(Record().wheelScrollLines.get(), 11);
  // Past the end is still the last position.
  testing::DragMarkerTo(Marker(P::kIdHorizontalScroll), page_->width() + 40);
  EXPECT_EQ(Record().horizontalScrollSpeed.get(), 11);
}

TEST_F(SystemPageTest, ValuesOutsideTheRangeShowPositionZero) {
  Record().wheelScrollLines.set(0);
  Record().pointerSpeed.set(25);
  Record().doubleClickSpeed.set(-3);
  Rebind();
  // Each value outside its marker's range shows position 0, while the untouched horizontal field
  // still shows 2.
  EXPECT_EQ(MarkerValues(), (std::vector<int>{0, 0, 2, 0}));
  const ProfileRecord before = Record();
  Click(Button(P::kIdPrecision));
  // Clicking a switch stores every marker's displayed position. So 25 becomes 0, the wheel's 0
  // becomes 1, and the four bytes of -3 become 0.
  EXPECT_EQ(ChangedBytes(before, Record()),
            "5792:19>00 5796:00>01 5808:00>01 5812:FD>00 5813:FF>00 5814:FF>00 5815:FF>00");
}

TEST_F(SystemPageTest, SwitchesToggleTheirFlag) {
  const ProfileRecord before = Record();
  Click(Button(P::kIdOnePage));
  // Only wheelScrollPage (byte 5804) changes, because the other fields store their own values
  // again.
  EXPECT_EQ(ChangedBytes(before, Record()), "5804:00>01");
  EXPECT_EQ(Button(P::kIdOnePage)->GetCheck(), 1);
  // The wheel lines stay in the record beside the page setting.
  EXPECT_EQ(Record().wheelScrollLines.get(), 3);
  Click(Button(P::kIdPrecision));
  EXPECT_EQ(ChangedBytes(before, Record()), "5804:00>01 5808:00>01");
  Click(Button(P::kIdOnePage));
  Click(Button(P::kIdPrecision));
  // Two clicks on each switch give back the starting bytes.
  EXPECT_EQ(ChangedBytes(before, Record()), "");
}

TEST_F(SystemPageTest, SliderMessageStoresWithoutShowing) {
  Record().wheelScrollLines.set(0);
  Rebind();
  // The marker shows position 0 for the stored 0, so Store writes 1 without a redraw.
  win::SendMessage(page_, kMsgSliderPosition, 3, 0);
  EXPECT_EQ(Record().wheelScrollLines.get(), 1);
}

TEST(SystemPageUnbound, StoresNothing) {
  testing::FakeHost host;
  auto* page = new CSystemSettingPage(testing::DefaultSkin(), host, &host.window);
  host.pages[PageRole::kSystem] = page;
  ASSERT_TRUE(page->Create());
  const ProfileSet before = host.profiles;
  Click(FindControl<CBitmapBtn>(*page, P::kIdPrecision));
  testing::DragMarkerToStep(FindControl<CDMarker>(*page, P::kIdPointerSpeed), 8, kSteps);
  // With no bound record, Store returns, so neither the click nor the drag writes.
  EXPECT_EQ(ChangedBytes(before, host.profiles), "");
}

TEST_F(SystemPageTest, Screenshot) {
  testing::DragMarkerToStep(Marker(P::kIdDoubleClick), 6, kSteps);
  testing::DragMarkerToStep(Marker(P::kIdPointerSpeed), 3, kSteps);
  Click(Button(P::kIdPrecision));
  const QImage shown = page_->grab().toImage();
  testing::SaveScreenshot(*page_, "page-system");
  Click(Button(P::kIdOnePage));
  // Checking the one-page switch changes what is drawn.
  EXPECT_NE(page_->grab().toImage(), shown);
}

TEST(SystemPageWithoutSkin, BindsAndStoresNothing) {
  testing::EmptySkin empty;
  testing::FakeHost host(empty.Ini());
  const ProfileSet before = host.profiles;
  // With an empty skin, onePage_ stays null, so Bind and any message leave the record alone.
  testing::AddUnskinnedPage<CSystemSettingPage>(host, empty.Ini());
  EXPECT_EQ(testing::ChangedBytes(before, host.profiles), "");
}

}  // namespace
}  // namespace qm27
