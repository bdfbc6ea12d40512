// The advanced page driven with real clicks on the default skin, checked
// against the bytes of the bound profile record; the restore's warning is
// answered with real clicks too.
#include "qm27/advancepage/advance_page.h"

#include <gtest/gtest.h>

#include <QTimer>
#include <functional>

#include "qm27/controls/bitmap_btn.h"
#include "qm27/controls/page_dialog.h"
#include "qm27/pagehost/test_application.h"
#include "qm27/pagehost/testsupport.h"

namespace qm27 {
namespace {

using testing::ChangedBytes;
using testing::Click;
using testing::FindControl;
using P = CAdvanceSettingPage;

// Each test gets a fake host with the default light table and an advanced page added to it,
// already showing the current profile.
class AdvancePageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_.lights = testing::DefaultLightTable();
    page_ = host_.AddPage<CAdvanceSettingPage>();
  }

  // Buttons are found by control id, and the two helpers below list the indexes of the checked
  // buttons in a row.
  CBitmapBtn* Button(int id) const { return FindControl<CBitmapBtn>(*page_, id); }
  std::vector<int> CheckedFireSpeeds() const {
    std::vector<int> checked;
    for (int speed = 0; speed < kFireSpeedCount; ++speed)
      if (Button(P::FireSpeedId(speed))->GetCheck()) checked.push_back(speed);
    return checked;
  }
  std::vector<int> CheckedRates() const {
    std::vector<int> checked;
    for (int rate = 0; rate < kReportRateCount; ++rate)
      if (Button(P::ReportRateId(rate))->GetCheck()) checked.push_back(rate);
    return checked;
  }
  ProfileRecord& Record() { return host_.Current(); }
  // Needed after a test writes the record directly, since the page reads it only when bound or
  // clicked.
  void Rebind() { page_->Bind(host_.Binding()); }

  // Clicks the restore button; once the warning is up, `answer` acts on it.
  // Returns whether a warning came up.
  bool Restore(const std::function<void(CPageDialog&)>& answer) {
    bool shown = false;
    // The zero timer fires inside the modal loop the click opens, where the warning is the active
    // modal widget; if no modal widget is up, nothing is answered and the result stays false.
    QTimer::singleShot(0, page_, [&] {
      auto* warning = qobject_cast<CPageDialog*>(QApplication::activeModalWidget());
      if (!warning) return;
      shown = true;
      EXPECT_EQ(warning->Section(), "RestoreWarningDialog");
      EXPECT_TRUE(warning->SkinLoaded());
      answer(*warning);
    });
    Click(Button(P::kIdRestore));
    return shown;
  }

  testing::FakeHost host_;
  CAdvanceSettingPage* page_ = nullptr;
};

// The defaults show fire speed index 0 (value 2) and rate index 2; after setting 190 and 3, a
// rebind checks index 3 of each row.
TEST_F(AdvancePageTest, BindShowsFireSpeedAndReportRate) {
  EXPECT_EQ(CheckedFireSpeeds(), std::vector<int>{0});  // 2
  EXPECT_EQ(CheckedRates(), std::vector<int>{2});       // 500 Hz
  Record().fireSpeed = 190;
  Record().reportRate = 3;
  Rebind();
  EXPECT_EQ(CheckedFireSpeeds(), std::vector<int>{3});
  EXPECT_EQ(CheckedRates(), std::vector<int>{3});
}

TEST_F(AdvancePageTest, EachFireSpeedButtonStoresItsValue) {
  // Index 0 stores 2, the value the record already has, so it changes no byte.
  const char* const changes[kFireSpeedCount] = {"", "5789:02>41", "5789:02>7D", "5789:02>BE", "5789:02>FF"};
  for (int speed = kFireSpeedCount - 1; speed >= 0; --speed) {
    Record().fireSpeed = 2;
    Rebind();
    const ProfileRecord before = Record();
    Click(Button(P::FireSpeedId(speed)));
    EXPECT_EQ(ChangedBytes(before, Record()), changes[speed]) << speed;
    EXPECT_EQ(CheckedFireSpeeds(), std::vector<int>{speed});
    // The report rate row stays on index 2 while fire speeds are clicked.
    EXPECT_EQ(CheckedRates(), std::vector<int>{2});
  }
}

TEST_F(AdvancePageTest, EachReportRateButtonStoresItsIndex) {
  // Index 2 matches the starting rate, so clicking it changes nothing.
  const char* const changes[kReportRateCount] = {"5817:02>00", "5817:02>01", "", "5817:02>03"};
  for (int rate = 0; rate < kReportRateCount; ++rate) {
    Record().reportRate = 2;
    Rebind();
    const ProfileRecord before = Record();
    Click(Button(P::ReportRateId(rate)));
    EXPECT_EQ(ChangedBytes(before, Record()), changes[rate]) << rate;
    EXPECT_EQ(CheckedRates(), std::vector<int>{rate});
  }
}

// Values outside the buttons' set check nothing; clicking a report rate leaves the odd fire speed
// as it was, and clicking fire speed index 2 replaces it with 125.
TEST_F(AdvancePageTest, FireSpeedOutsideTheFiveShowsNothingCheckedAndIsKept) {
  Record().fireSpeed = 100;
  Record().reportRate = 9;
  Rebind();
  EXPECT_TRUE(CheckedFireSpeeds().empty());
  EXPECT_TRUE(CheckedRates().empty());
  Click(Button(P::ReportRateId(1)));
  EXPECT_EQ(Record().fireSpeed, 100);
  EXPECT_TRUE(CheckedFireSpeeds().empty());
  Click(Button(P::FireSpeedId(2)));
  EXPECT_EQ(Record().fireSpeed, 125);
}

// Another profile and two light entries are changed too, so the comparison covers data beyond the
// bound profile.
TEST_F(AdvancePageTest, CancelledRestoreChangesNothing) {
  host_.current = 1;
  Record().fireSpeed = 255;
  Record().reportRate = 0;
  host_.profiles[3].sensitivityX = 0x85;
  SetLightColour(host_.lights.entries[2], {1, 2, 3});
  host_.lights.entries[4].control |= kLightCycleBit;
  Rebind();
  const ProfileSet profiles = host_.profiles;
  const LightTable lights = host_.lights;

  // Both the Cancel button and Esc must close the warning without a reset.
  ASSERT_TRUE(Restore([](CPageDialog& warning) { Click(warning.CancelButton()); }));
  ASSERT_TRUE(Restore([](CPageDialog& warning) { QTest::keyClick(&warning, Qt::Key_Escape); }));
  EXPECT_EQ(host_.resets, 0);
  EXPECT_EQ(ChangedBytes(profiles, host_.profiles), "");
  EXPECT_EQ(ChangedBytes(lights, host_.lights), "");
  EXPECT_EQ(CheckedFireSpeeds(), std::vector<int>{4});
  EXPECT_EQ(CheckedRates(), std::vector<int>{0});
}

// Every profile and the light table start away from their defaults, with the current profile on
// slot 2.
TEST_F(AdvancePageTest, ConfirmedRestoreShowsTheDefaults) {
  host_.current = 2;
  for (ProfileRecord& record : host_.profiles) {
    record.fireSpeed = 190;
    record.reportRate = 3;
    record.dpiLevels[1] = 0x00;
  }
  SetLightColour(host_.lights.entries[2], {1, 2, 3});
  host_.lights.entries[4].control |= kLightCycleBit | 0x30;
  Rebind();
  EXPECT_EQ(CheckedFireSpeeds(), std::vector<int>{3});

  // OK asks the host for exactly one reset, after which each slot must equal DefaultProfile for
  // that slot and the lights the default table.
  ASSERT_TRUE(Restore([](CPageDialog& warning) { Click(warning.OkButton()); }));
  EXPECT_EQ(host_.resets, 1);
  for (int slot = 0; slot < kProfileCount; ++slot) {
    const ProfileRecord expected = DefaultProfile(slot);
    EXPECT_EQ(ChangedBytes(expected, host_.profiles[static_cast<size_t>(slot)]), "") << slot;
  }
  LightTable expectedLights = testing::DefaultLightTable();
  EXPECT_EQ(ChangedBytes(expectedLights, host_.lights), "");
  // The page was bound again and shows the current profile's defaults.
  EXPECT_EQ(CheckedFireSpeeds(), std::vector<int>{0});
  EXPECT_EQ(CheckedRates(), std::vector<int>{2});
}

TEST_F(AdvancePageTest, Screenshots) {
  // Index 3 of each row is chosen first so the saved picture shows checks away from the defaults.
  Click(Button(P::FireSpeedId(3)));
  Click(Button(P::ReportRateId(3)));
  testing::SaveScreenshot(*page_, "page-advance");
  QImage warningPicture;
  ASSERT_TRUE(Restore([&](CPageDialog& warning) {
    warningPicture = warning.grab().toImage();
    // Opened over the middle of the main window.
    EXPECT_EQ(warning.frameGeometry().center(), host_.window.frameGeometry().center());
    testing::SaveScreenshot(warning, "page-advance-restore-warning");
    Click(warning.CancelButton());
  }));
  EXPECT_FALSE(warningPicture.isNull());
}

// An empty skin leaves the page without buttons; adding it must leave every profile byte as it
// was.
TEST(AdvancePageWithoutSkin, BindsAndStoresNothing) {
  testing::EmptySkin empty;
  testing::FakeHost host(empty.Ini());
  const ProfileSet before = host.profiles;
  testing::AddUnskinnedPage<CAdvanceSettingPage>(host, empty.Ini());
  EXPECT_EQ(testing::ChangedBytes(before, host.profiles), "");
}

}  // namespace
}  // namespace qm27
