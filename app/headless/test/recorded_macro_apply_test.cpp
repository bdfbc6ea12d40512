// A macro recorded in the macro manager (keys through the capture library,
// with delays and a loop) and played by a button: the apply puts exactly its
// steps into the mouse's flash.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTimer>

#include <algorithm>

#include "image_test_util.h"
#include "mouse_fixture.h"
#include "qm27/buttons/button_catalogue.h"
#include "qm27/comm/qm27_usb_comm.h"
#include "qm27/controls/bitmap_btn.h"
#include "qm27/controls/list_box_ex.h"
#include "qm27/headless/headless_apply.h"
#include "qm27/macroeditor/macro_dialog.h"
#include "qm27/macroeditor/macro_recording.h"
#include "qm27/pagehost/test_application.h"
#include "qm27/pagehost/testsupport.h"
#include "qm27/testsupport/temp_device_dir.h"

namespace qm27 {
namespace {

using testing::Click;

void Key(QWidget& to, Qt::Key key, bool release = false) {
  QKeyEvent event(release ? QEvent::KeyRelease : QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(&to, &event);
}

TEST(RecordedMacroApply, TheMouseHoldsTheRecordedSteps) {
  testing::TempFolder home;
  testing::ScopedEnv data("QM27T_DATA_HOME", home.path().c_str());
  int64_t now = 1000;
  macroeditor::SetTickSource([&now] { return now; });
  macroeditor::ProcessRecordingMemory() = {};

  // Ctrl+C: Ctrl down, 40 ms, C down, 100 ms, C up, 1250 ms, Ctrl up; three times.
  auto macros = test::EmptyStore();
  Profiles profiles;
  profiles.working = test::FactoryProfiles();
  QWidget owner;
  owner.resize(960, 620);
  owner.show();
  QTimer::singleShot(0, [&] {
    auto* d = qobject_cast<CMacroDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(d->KeyCaptureLoaded());
    Click(d->NewButton());
    QTest::keyClicks(d->NameList()->Editor(), "Copy");
    Click(d->DelaySwitch());
    Click(d->LoopSwitch());
    d->LoopCountField()->selectAll();
    QTest::keyClicks(d->LoopCountField(), "3");
    Click(d->StartButton());
    Key(*d, Qt::Key_Control);
    now += 40;
    Key(*d, Qt::Key_C);
    now += 100;
    Key(*d, Qt::Key_C, true);
    now += 1250;
    Key(*d, Qt::Key_Control, true);
    Click(d->StopButton());
    Click(d->OkButton());
  });
  ASSERT_EQ(RunMacroManager(testing::DefaultSkin(), *macros, -1, profiles.working, &owner), win::kIdOk);
  macroeditor::SetTickSource({});
  ASSERT_EQ(MacroCount(*macros), 1u);
  EXPECT_EQ(macros->macros[0].name.get(), u"Copy");

  // Button 3 of profile 1 plays it.
  test::Assign(profiles.working[0], 3, kMajorMacro, 2);
  profiles.applied = profiles.working;
  testsupport::TempDeviceDir dir;
  auto mouse = test::StartMouse(dir.Devices(), dir.File("flash.bin"), {});
  ASSERT_TRUE(mouse);
  CQM27USBComm link;
  ASSERT_EQ(link.OpenWithReader(mouse->SocketPath()), 0);
  DeviceImage image;
  DeviceState state;
  const ApplyOutcome outcome = ApplyToMouse(link, image, state, profiles, *macros, 0, std::nullopt);
  ASSERT_TRUE(outcome.ok()) << outcome.MessageWithReason();

  // Ctrl+C pressed (usage 6 with Ctrl), 100 ms (12 x 8), released, 1 s and
  // 250 ms (31 x 8), Ctrl released, then the loop step of slot 0: 7 steps.
  const std::vector<uint8_t> steps = {0x06, 0x01, 0x0C, 0x44, 0x00, 0x00, 0x01,
                                      0x46, 0x1F, 0x44, 0x00, 0x00, 0x87, 0x70};
  const FlashPage page0 = test::FlashOf(*mouse, 0);
  EXPECT_EQ(std::vector<uint8_t>(page0.begin(), page0.begin() + steps.size()), steps);
  EXPECT_TRUE(std::all_of(page0.begin() + steps.size(), page0.end(), [](uint8_t b) { return b == 0xFF; }));
  const FlashPage page5 = test::FlashOf(*mouse, kSettingsPageNumber);
  EXPECT_EQ(page5[6], 0x00) << "button 3's sequence starts at 0";
  EXPECT_EQ(page5[7], 0x87) << "a sequence of 7 steps";
  EXPECT_EQ(page5[24], 3) << "loop count of slot 0";
}

}  // namespace
}  // namespace qm27
