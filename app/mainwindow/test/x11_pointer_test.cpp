// The X11 pointer settings against a private X server (Xvfb), when one is
// installed: the profile's speed and precision become the server's pointer
// control and read back the same.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "image_test_util.h"
#include "private_x_server.h"
#include "qm27/mainwindow/pointer_settings.h"

namespace qm27 {
namespace {

// Three fields of the server's pointer control as the X server reports them: the acceleration as a
// fraction numerator/denominator, and the threshold in pixels.
struct RawControl {
  int numerator, denominator, threshold;
  // The defaulted comparison lets EXPECT_EQ check all three fields at once against a case's
  // expected values.
  bool operator==(const RawControl&) const = default;
};

RawControl ReadRaw(const std::string& display) {
  xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
  // -1 in every field marks a failed reply, so it can never equal any case's expected control.
  RawControl raw{-1, -1, -1};
  // The reply is allocated by xcb and must be released with free(), which the next line does.
  if (auto* reply = xcb_get_pointer_control_reply(c, xcb_get_pointer_control(c), nullptr)) {
    raw = {reply->acceleration_numerator, reply->acceleration_denominator, reply->threshold};
    std::free(reply);
  }
  xcb_disconnect(c);
  return raw;
}

ProfileRecord Profile(int speed, bool precision) {
  ProfileRecord profile = test::FactoryProfile(0);
  profile.pointerSpeed.set(speed);
  profile.enhancePointerPrecision.set(precision ? 1 : 0);
  return profile;
}

TEST(X11PointerSettings, SpeedAndPrecisionBecomeThePointerControl) {
  // The test needs an Xvfb binary at the known path; without one it is skipped, not failed.
  if (!std::filesystem::exists(test::kXvfbPath)) GTEST_SKIP() << "no Xvfb";
  test::PrivateXServer server;
  ASSERT_TRUE(server.WaitReady());
  SCOPED_TRACE("display " + server.Display());
  auto desktop = MakeX11PointerSystem(server.Display().c_str());
  ASSERT_NE(desktop, nullptr);

  // The server's default (2/1 beyond 4 pixels) is speed 10 with precision.
  int speed = 0;
  PointerAcceleration acceleration{};
  ASSERT_EQ(desktop->Read(PointerSetting::kSpeed, speed), SettingStatus::kOk);
  ASSERT_EQ(desktop->ReadAcceleration(acceleration), SettingStatus::kOk);
  EXPECT_EQ(speed, 10);
  EXPECT_EQ(acceleration, kEnhancedPrecision);
  // No server setting for these: left out.
  EXPECT_EQ(desktop->Read(PointerSetting::kWheelLines, speed), SettingStatus::kUnsupported);
  EXPECT_EQ(desktop->Read(PointerSetting::kDoubleClickTime, speed), SettingStatus::kUnsupported);

  struct Case {
    int profileSpeed;
    bool precision;
    RawControl raw;
    int speedRead;
  };
  // Each case gives a profile speed and precision, the raw control it must produce, and the speed
  // then read back. The read-back speed can differ from the profile's: profile speed 3 without
  // precision becomes 6/10 with threshold 0 and reads back as 6. Precision shows as threshold 6,
  // and its absence as threshold 0.
  const Case cases[] = {
      {3, false, {6, 10, 0}, 6},
      {5, true, {20, 10, 6}, 10},
      {0, true, {2, 10, 6}, 1},
      {10, false, {20, 10, 0}, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.profileSpeed << (c.precision ? " precise" : ""));
    EXPECT_TRUE(ApplyPointerSettings(Profile(c.profileSpeed, c.precision), *desktop));
    // Reads through a second, independent connection, so the value comes from the server and not
    // from the pointer system's own state.
    EXPECT_EQ(ReadRaw(server.Display()), c.raw);
    ASSERT_EQ(desktop->Read(PointerSetting::kSpeed, speed), SettingStatus::kOk);
    EXPECT_EQ(speed, c.speedRead);
  }
}

// A display number no server answers, so creating the pointer system must fail and return null.
TEST(X11PointerSettings, NoServerNoSystem) { EXPECT_EQ(MakeX11PointerSystem(":999999"), nullptr); }

}  // namespace
}  // namespace qm27
