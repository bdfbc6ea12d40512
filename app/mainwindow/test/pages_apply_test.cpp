// The settings pages inside the main window: what the user sets on them
// with real clicks and drags reaches the mouse with one apply, in its flash
// (the sensor blocks and the light table of the settings page) and in its
// state (DPI steps and report rates), and the desktop gets the pointer
// settings.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <cstring>

#include "mouse_fixture.h"
#include "qm27/advancepage/advance_page.h"
#include "qm27/controls/bitmap_btn.h"
#include "qm27/controls/d_marker.h"
#include "qm27/controls/page_dialog.h"
#include "qm27/controls/png_slider.h"
#include "qm27/image/device_image.h"
#include "qm27/lightpage/light_page.h"
#include "qm27/mousepicturepage/mouse_picture_page.h"
#include "qm27/pagehost/testsupport.h"
#include "qm27/sensitivitypage/sensitivity_page.h"
#include "qm27/systempage/system_page.h"
#include "window_harness.h"

namespace qm27 {
namespace {

using testing::Click;
using testing::FindControl;

class PagesApplyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    h_.adjustOptions = [](MainWindowOptions& options) { options.pages = &DefaultPageTable(); };
    ASSERT_EQ(h_.Start(), StartupStatus::kRunning);
    ASSERT_TRUE(h_.Window().isVisible());
  }

  template <class Page>
  Page& PageOf(PageRole role) {
    auto* page = dynamic_cast<Page*>(h_.Window().FindPage(role));
    EXPECT_NE(page, nullptr) << int(role);
    return *page;
  }
  template <class Control, class Page>
  Control* Find(const Page& page, int id) {
    Control* control = FindControl<Control>(page, id);
    EXPECT_NE(control, nullptr) << id;
    return control;
  }
  void ShowTab(MainButton tab) {
    h_.Click(tab);
    testing::Pump();
  }
  // The advanced page's restore, answered with OK in its warning.
  void RestoreDefaults() {
    ShowTab(kBtnAdvanceTab);
    bool answered = false;
    QTimer poll;
    poll.setInterval(10);
    int ticks = 0;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* warning = qobject_cast<CPageDialog*>(QApplication::activeModalWidget());
      if (warning && warning->OkButton()) {
        answered = true;
        poll.stop();
        Click(warning->OkButton());
      } else if (warning && ++ticks > 500) {
        poll.stop();
        warning->reject();  // no OK button: end the test's wait
      }
    });
    poll.start();
    Click(Find<CBitmapBtn>(PageOf<CAdvanceSettingPage>(PageRole::kAdvance), CAdvanceSettingPage::kIdRestore));
    poll.stop();
    ASSERT_TRUE(answered);
  }

  test::WindowHarness h_;
};

TEST_F(PagesApplyTest, TheWindowMakesEveryPageFromItsTable) {
  EXPECT_NE(dynamic_cast<CMousePicturePage*>(h_.Window().FindPage(PageRole::kMousePicture)), nullptr);
  EXPECT_NE(dynamic_cast<CLightSettingPage*>(h_.Window().FindPage(PageRole::kLight)), nullptr);
  EXPECT_NE(dynamic_cast<CSensitivityPage*>(h_.Window().FindPage(PageRole::kSensitivity)), nullptr);
  EXPECT_NE(dynamic_cast<CAdvanceSettingPage*>(h_.Window().FindPage(PageRole::kAdvance)), nullptr);
  EXPECT_NE(dynamic_cast<CSystemSettingPage*>(h_.Window().FindPage(PageRole::kSystem)), nullptr);
}

TEST_F(PagesApplyTest, OneApplyProgramsWhatThePagesSet) {
  CQM27TUserToolsDlg& w = h_.Window();
  const int slot = w.CurrentProfile();
  // The mouse's flash starts erased; the restore gives every page known values.
  RestoreDefaults();

  // Sensitivity: level 1 on 4000 DPI, level 3 current, X locked to Y at 8/5.
  ShowTab(kBtnSensitivityTab);
  auto& sensitivity = PageOf<CSensitivityPage>(PageRole::kSensitivity);
  ASSERT_TRUE(sensitivity.isVisible());
  Click(Find<CBitmapBtn>(sensitivity, CSensitivityPage::ValueChooserId(0, 3)));
  Click(Find<CBitmapBtn>(sensitivity, CSensitivityPage::LevelSelectorId(2)));
  Click(Find<CBitmapBtn>(sensitivity, CSensitivityPage::kIdLock));
  auto* xSlider = Find<CPngHSliderBar>(sensitivity, CSensitivityPage::kIdXSlider);
  testing::DragThumbTo(xSlider, testing::SliderPosX(xSlider, 8));
  testing::SaveScreenshot(w, "main-window-sensitivity");

  // Light: the 1200 DPI entry breathing in blue, its change time on step 7.
  ShowTab(kBtnLightTab);
  auto& light = PageOf<CLightSettingPage>(PageRole::kLight);
  ASSERT_TRUE(light.isVisible());
  Click(Find<CBitmapBtn>(light, CLightSettingPage::DpiId(1)));
  Click(Find<CBitmapBtn>(light, CLightSettingPage::ColourId(kBlue)));
  Click(Find<CBitmapBtn>(light, CLightSettingPage::kIdBreathing));
  testing::DragMarkerToStep(Find<CDMarker>(light, CLightSettingPage::kIdChangeTime), 7, 10);
  testing::SaveScreenshot(w, "main-window-light");

  // Advanced and system: 1000 Hz, the fourth fire speed, enhanced precision,
  // pointer speed 7.
  ShowTab(kBtnAdvanceTab);
  auto& advance = PageOf<CAdvanceSettingPage>(PageRole::kAdvance);
  auto& system = PageOf<CSystemSettingPage>(PageRole::kSystem);
  ASSERT_TRUE(advance.isVisible());
  ASSERT_TRUE(system.isVisible());
  Click(Find<CBitmapBtn>(advance, CAdvanceSettingPage::ReportRateId(3)));
  Click(Find<CBitmapBtn>(advance, CAdvanceSettingPage::FireSpeedId(3)));
  Click(Find<CBitmapBtn>(system, CSystemSettingPage::kIdPrecision));
  testing::DragMarkerToStep(Find<CDMarker>(system, CSystemSettingPage::kIdPointerSpeed), 7, 11);
  testing::SaveScreenshot(w, "main-window-advance");

  h_.Click(kBtnApply);
  ASSERT_FALSE(w.Applying());
  EXPECT_TRUE(h_.Messages().empty()) << h_.Messages().front();
  EXPECT_TRUE(test::FlashEquals(h_.Mouse(), w.Image()));

  // Flash: the shown profile's sensor block, the other profiles' defaults.
  const std::vector<uint8_t> page5 = h_.Mouse().FlashPage(kSettingsPageNumber);
  ASSERT_EQ(page5.size(), kImagePageSize);
  auto sensorBlock = [&page5](int profile) {
    const size_t at = offsetof(SettingsPage, sensorBlocks) + kSensorBlockSize * static_cast<size_t>(profile);
    return std::vector<uint8_t>(page5.begin() + static_cast<long>(at),
                                page5.begin() + static_cast<long>(at + kSensorBlockSize));
  };
  for (int profile = 0; profile < kProfileCount; ++profile) {
    // Levels, 255, X and Y factors, 15, fire speed.
    const std::vector<uint8_t> expected =
        profile == slot ? std::vector<uint8_t>{0x13, 0x32, 0x54, 0xFF, 0x85, 0x85, 0x0F, 190}
                        : std::vector<uint8_t>{0x10, 0x32, 0x54, 0xFF, 0x11, 0x11, 0x0F, 2};
    EXPECT_EQ(sensorBlock(profile), expected) << profile;
  }

  // Flash: the light table; entry 1 on, breathing (7), blue, the change time
  // stored, and the other time steps as the page showed them.
  const size_t table = offsetof(SettingsPage, lightTable);
  const std::vector<uint8_t> entry1(page5.begin() + static_cast<long>(table + 8),
                                    page5.begin() + static_cast<long>(table + 16));
  EXPECT_EQ(entry1[0] & 0xFC, 0x80 | 0x70 | (entry1[0] & kLightInterruptBit));
  EXPECT_EQ(entry1[1], 0x00);  // red
  EXPECT_EQ(entry1[2], 0xFF);  // blue
  EXPECT_EQ(entry1[3], 0x00);  // green
  EXPECT_EQ(entry1[4], 0x20);  // change time step 7
  for (int k = 0; k < kDpiValueCount; ++k) {
    const uint8_t* entry = &page5[table + 8 * static_cast<size_t>(k)];
    EXPECT_TRUE(entry[0] & kLightOnBit) << k;
    if (k == 1) continue;
    // Untouched entries keep the restored default colour, steady, no cycle.
    const Rgb colour = DefaultTableColour(k);
    EXPECT_EQ(entry[0] & 0x78, 0) << k;
    EXPECT_EQ(entry[1], colour.red) << k;
    EXPECT_EQ(entry[2], colour.blue) << k;
    EXPECT_EQ(entry[3], colour.green) << k;
  }

  // State: the current level and the report rate of each profile.
  const vmouse::MouseState state = h_.Mouse().State();
  for (int profile = 0; profile < kProfileCount; ++profile) {
    const size_t p = static_cast<size_t>(profile);
    EXPECT_EQ(state.dpiSteps[p], profile == slot ? 2 : 5) << profile;
    EXPECT_EQ(state.reportRates[p], profile == slot ? 3 : 2) << profile;
  }

  // The desktop: the shown profile's pointer speed and precision.
  EXPECT_EQ(h_.Pointer().speed, 14);
  EXPECT_EQ(h_.Pointer().acceleration, kEnhancedPrecision);
}

}  // namespace
}  // namespace qm27
