// The light page driven with real clicks and drags on the default skin,
// checked against the bytes of the bound light table.
#include "qm27/lightpage/light_page.h"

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
using P = CLightSettingPage;

// Each test gets the default table before AddPage binds the page to it. Tests that edit entries
// directly call Rebind so the page reads them again. ChangedBytes lists "offset:old>new" for each
// differing byte, or "" when the tables are equal. Each entry takes 8 bytes at offset 8k: control,
// then red, blue and green, then the change, off/stay and start times, then a reserved byte.
class LightPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_.lights = testing::DefaultLightTable();
    page_ = host_.AddPage<CLightSettingPage>();
  }

  CBitmapBtn* Button(int id) const { return FindControl<CBitmapBtn>(*page_, id); }
  CDMarker* Marker(int id) const { return FindControl<CDMarker>(*page_, id); }
  // As used here, GetCheck gives 1 for a checked button and 0 otherwise.
  int Checked(int id) const { return Button(id)->GetCheck(); }
  // The identifiers of the checked colour buttons, the cycle and the DPI buttons.
  std::vector<int> CheckedColours() const {
    std::vector<int> checked;
    for (int colour = 0; colour < kLightColourCount; ++colour)
      if (Checked(P::ColourId(colour))) checked.push_back(P::ColourId(colour));
    // The cycle button is added last, so an entry that cycles and also matches a colour would list
    // both.
    if (Checked(P::kIdCycle)) checked.push_back(P::kIdCycle);
    return checked;
  }
  std::vector<int> CheckedDpi() const {
    std::vector<int> checked;
    // DPI buttons are listed by position k, not by identifier.
    for (int k = 0; k < kDpiValueCount; ++k)
      if (Checked(P::DpiId(k))) checked.push_back(k);
    return checked;
  }
  // The order is change, off, stay, start, which is not the byte order (byte 5 holds both off and
  // stay).
  std::vector<int> MarkerSteps() const {
    return {Marker(P::kIdChangeTime)->GetValue(), Marker(P::kIdOffTime)->GetValue(),
            Marker(P::kIdStayTime)->GetValue(), Marker(P::kIdStartTime)->GetValue()};
  }
  LightEntry& Entry(int k) { return host_.lights.entries[k]; }
  // The page reads the table only when bound, so direct edits to host_.lights show only after
  // this.
  void Rebind() { page_->Bind(host_.Binding()); }

  testing::FakeHost host_;
  CLightSettingPage* page_ = nullptr;
};

TEST(LightPageUnbound, StartsOnBreathingAndRed) {
  testing::FakeHost host;
  // The page is built by hand instead of through AddPage, so it is never bound to a table.
  auto* page = new CLightSettingPage(testing::DefaultSkin(), host, &host.window);
  // The page is registered with the host before Create.
  host.pages[PageRole::kLight] = page;
  ASSERT_TRUE(page->Create());
  for (int id : {P::kIdOn, P::kIdBreathing, P::ColourId(kRed)})
    EXPECT_EQ(FindControl<CBitmapBtn>(*page, id)->GetCheck(), 1) << id;
  for (int id : {P::kIdOff, P::kIdFull, P::kIdCycle, P::ColourId(kBlue)})
    EXPECT_EQ(FindControl<CBitmapBtn>(*page, id)->GetCheck(), 0) << id;
  // Clicks before a table is bound store nowhere.
  const LightTable before = host.lights;
  Click(FindControl<CBitmapBtn>(*page, P::kIdOff));
  EXPECT_EQ(ChangedBytes(before, host.lights), "");
}

TEST_F(LightPageTest, BindShowsTheFirstEntry) {
  EXPECT_EQ(Checked(P::kIdOn), 1);
  EXPECT_EQ(Checked(P::kIdOff), 0);
  EXPECT_EQ(Checked(P::kIdFull), 1);
  EXPECT_EQ(Checked(P::kIdBreathing), 0);
  EXPECT_EQ(CheckedColours(), std::vector<int>{P::ColourId(kCyan)});  // entry 0 defaults to cyan
  EXPECT_EQ(Checked(P::kIdInterrupt), 0);
  EXPECT_EQ(CheckedDpi(), std::vector<int>{0});
  // These expectations read a time byte as 4 × (step + 1) and each off/stay nibble as step + 1:
  // 0x14 = 20 gives step 4, 0x11 gives 0 and 0, 0x04 gives 0.
  EXPECT_EQ(MarkerSteps(), (std::vector<int>{4, 0, 0, 0}));  // 0x14, 0x11, 0x04
}

TEST_F(LightPageTest, EachDefaultColourShowsItsButton) {
  const LightColourIndex expected[kDpiValueCount] = {kCyan, kPink, kRed, kGreen, kBlue, kOrange};
  for (int k = 0; k < kDpiValueCount; ++k) {
    Click(Button(P::DpiId(k)));
    EXPECT_EQ(CheckedColours(), std::vector<int>{P::ColourId(expected[k])}) << k;
  }
}

TEST_F(LightPageTest, AnotherDpiButtonShowsItsEntryAndLeavesTheTableUntouched) {
  // 0x80 makes the entry on and 0x70 makes it breathing, with the interrupt bit also set.
  Entry(3).control = 0x80 | 0x70 | kLightInterruptBit;
  Entry(3).changeTime = 0x28;   // step 9
  Entry(3).offStayTime = 0x73;  // stay 6, off 2
  Entry(3).startTime = 0x0C;    // step 2
  // The snapshot is taken after the direct edits, so only the page's own writes appear in the
  // diff.
  const LightTable before = host_.lights;
  Click(Button(P::DpiId(3)));
  EXPECT_EQ(ChangedBytes(before, host_.lights), "");
  EXPECT_EQ(page_->LightIndex(), 3);
  EXPECT_EQ(CheckedDpi(), std::vector<int>{3});
  EXPECT_EQ(Checked(P::kIdBreathing), 1);
  EXPECT_EQ(Checked(P::kIdInterrupt), 1);
  EXPECT_EQ(CheckedColours(), std::vector<int>{P::ColourId(kGreen)});
  EXPECT_EQ(MarkerSteps(), (std::vector<int>{9, 2, 6, 2}));

  // Edits now go to entry 3 (bytes 24..31); a rebind keeps showing it.
  Click(Button(P::ColourId(kWhite)));
  // Entry 3 begins at byte 24. Going from green to white changes red (byte 25) and blue (byte 26);
  // green (byte 27) is already FF.
  EXPECT_EQ(ChangedBytes(before, host_.lights), "25:00>FF 26:00>FF");
  Rebind();
  EXPECT_EQ(CheckedDpi(), std::vector<int>{3});
}

TEST_F(LightPageTest, SwitchingOffClearsTheOnBitOfAllSixEntriesOnly) {
  // Entries with every other bit in use, the reserved bits and byte 7 included.
  const uint8_t controls[kDpiValueCount] = {0x83, 0xF9, 0xB6, 0x8C, 0xD1, 0xFF};
  for (int k = 0; k < kDpiValueCount; ++k) {
    Entry(k).control = controls[k];
    // Each reserved byte is different, and since no byte at offset 8k + 7 shows in the diff,
    // storing keeps them.
    Entry(k).reserved = static_cast<uint8_t>(0xA0 + k);
    // 0xF9, 0x8C and 0xFF carry the cycle bit 0x08. Their colour is set to the white a cycle click
    // stores (see 1:00>FF below), so only control bytes change.
    if (IsColourCycle(Entry(k))) SetLightColour(Entry(k), {255, 255, 255});
  }
  Entry(0).changeTime = 0x1C;
  Entry(0).offStayTime = 0xA5;
  // These are valid codes (steps 6, 9/4 and 9), so storing rewrites them unchanged.
  Entry(0).startTime = 0x28;
  Rebind();
  const LightTable before = host_.lights;
  Click(Button(P::kIdOff));
  // Only the 0x80 bit of each entry's control byte, at offset 8k, is cleared.
  EXPECT_EQ(ChangedBytes(before, host_.lights), "0:83>03 8:F9>79 16:B6>36 24:8C>0C 32:D1>51 40:FF>7F");
  EXPECT_EQ(Checked(P::kIdOff), 1);
  EXPECT_EQ(Checked(P::kIdOn), 0);

  // On again: the bit comes back everywhere, nothing else moves.
  Click(Button(P::kIdOn));
  // Clicking On sets the bit again everywhere, so the table matches the snapshot exactly.
  EXPECT_EQ(ChangedBytes(before, host_.lights), "");
}

TEST_F(LightPageTest, BreathingWritesItsCodeAndFullClearsIt) {
  const LightTable before = host_.lights;
  Click(Button(P::kIdBreathing));
  // Breathing adds 0x70 to the control byte.
  EXPECT_EQ(ChangedBytes(before, host_.lights), "0:80>F0");
  EXPECT_EQ(Checked(P::kIdFull), 0);
  Click(Button(P::kIdFull));
  EXPECT_EQ(ChangedBytes(before, host_.lights), "");

  // Any non-zero effect reads as breathing and is stored as 7 at the next store.
  Entry(0).control = 0x80 | 0x20;
  Rebind();
  EXPECT_EQ(Checked(P::kIdBreathing), 1);
  Click(Button(P::kIdInterrupt));
  // The interrupt click stores the whole entry, so the effect is written back as 0x70.
  EXPECT_EQ(Entry(0).control, 0x80 | 0x70 | kLightInterruptBit);
}

TEST_F(LightPageTest, ColourWhileCyclingTurnsTheCycleOff) {
  const LightTable before = host_.lights;
  Click(Button(P::kIdCycle));
  // Cycling sets 0x08, and red goes to FF: cyan plus red is the white stored while cycling.
  EXPECT_EQ(ChangedBytes(before, host_.lights), "0:80>88 1:00>FF");
  EXPECT_EQ(CheckedColours(), std::vector<int>{P::kIdCycle});

  Click(Button(P::ColourId(kPink)));
  // Cycle bit cleared; red 255, blue 255, green 0 in the byte order red, blue, green.
  EXPECT_EQ(ChangedBytes(before, host_.lights), "1:00>FF 3:FF>00");
  EXPECT_EQ(CheckedColours(), std::vector<int>{P::ColourId(kPink)});
}

TEST_F(LightPageTest, ColourOutsideTheSevenShowsNoButtonAndStoresBlack) {
  // The values land as 1:0A, 2:1E, 3:14, that is red 10, blue 30, green 20.
  SetLightColour(Entry(0), {10, 20, 30});
  Rebind();
  EXPECT_TRUE(CheckedColours().empty());
  const LightTable before = host_.lights;
  Click(Button(P::kIdInterrupt));
  // The first store turns an unlisted colour black and sets the interrupt bit, 0x04.
  EXPECT_EQ(ChangedBytes(before, host_.lights), "0:80>84 1:0A>00 2:1E>00 3:14>00");
  EXPECT_TRUE(CheckedColours().empty());
  EXPECT_EQ(Checked(P::kIdInterrupt), 1);
  Click(Button(P::kIdInterrupt));
  // The second click clears only the interrupt bit; the colour stays black.
  EXPECT_EQ(Entry(0).control, 0x80);
}

TEST_F(LightPageTest, TimeBytesOfZeroShowStepZeroAndAreStoredCoded) {
  Entry(0).changeTime = 0;
  Entry(0).offStayTime = 0;
  // 0x17 = 23, and 23 / 4 = 5 in whole numbers, so the start shows step 5 - 1 = 4.
  Entry(0).startTime = 0x17;  // not a multiple of 4: step 4
  Rebind();
  EXPECT_EQ(MarkerSteps(), (std::vector<int>{0, 0, 0, 4}));
  const LightTable before = host_.lights;
  Click(Button(P::kIdOn));
  // Zero bytes are written back as the step-0 codes 0x04 and 0x11, and 0x17 as 0x14 = 4 × 5.
  EXPECT_EQ(ChangedBytes(before, host_.lights), "4:00>04 5:00>11 6:17>14");
}

TEST_F(LightPageTest, DraggingAMarkerStoresItsStep) {
  const LightTable before = host_.lights;
  // Step 7 of 10 stores 4 × 8 = 32 = 0x20.
  testing::DragMarkerToStep(Marker(P::kIdChangeTime), 7, 10);
  EXPECT_EQ(ChangedBytes(before, host_.lights), "4:14>20");
  testing::DragMarkerToStep(Marker(P::kIdStayTime), 2, 10);
  testing::DragMarkerToStep(Marker(P::kIdOffTime), 5, 10);
  testing::DragMarkerToStep(Marker(P::kIdStartTime), 9, 10);
  // Stay 2 and off 5 store 0x36, and start step 9 stores 0x28.
  EXPECT_EQ(ChangedBytes(before, host_.lights), "4:14>20 5:11>36 6:04>28");
  EXPECT_EQ(MarkerSteps(), (std::vector<int>{7, 5, 2, 9}));
  // Past the right end is the last step.
  testing::DragMarkerTo(Marker(P::kIdChangeTime), page_->width() - 1);
  // 40 = 0x28 is 4 × 10, so step 9, the last of the 10 steps.
  EXPECT_EQ(Entry(0).changeTime, 40);
}

TEST_F(LightPageTest, Screenshot) {
  Click(Button(P::DpiId(2)));
  Click(Button(P::kIdBreathing));
  Click(Button(P::kIdInterrupt));
  testing::DragMarkerToStep(Marker(P::kIdStayTime), 6, 10);
  // The image is taken before the cycle click, so comparing the two shows that cycling redraws the
  // page.
  const QImage shown = page_->grab().toImage();
  testing::SaveScreenshot(*page_, "page-light");
  Click(Button(P::kIdCycle));
  EXPECT_NE(page_->grab().toImage(), shown);
}

TEST(LightPageWithoutSkin, BindsAndStoresNothing) {
  testing::EmptySkin empty;
  testing::FakeHost host(empty.Ini());
  const LightTable before = host.lights;
  // With an empty skin the page is still added and bound, but nothing in the table changes.
  testing::AddUnskinnedPage<CLightSettingPage>(host, empty.Ini());
  EXPECT_EQ(testing::ChangedBytes(before, host.lights), "");
}

}  // namespace
}  // namespace qm27
