// The X11 pointer settings against a private X server (Xvfb), when one is
// installed: the profile's speed and precision become the server's pointer
// control and read back the same.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "image_test_util.h"
#include "qm27/mainwindow/pointer_settings.h"

namespace qm27 {
namespace {

constexpr char kXvfb[] = "/usr/bin/Xvfb";

// An X server of this test's own, on an abstract socket only (no files).
class PrivateXServer {
 public:
  PrivateXServer() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(fds[1], 3);
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 2);
      ::execl(kXvfb, kXvfb, "-displayfd", "3", "-nolock", "-nolisten", "tcp", "-nolisten", "unix", "-screen",
              "0", "64x64x24", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    pollfd wait{fds[0], POLLIN, 0};
    char number[16] = {};
    if (pid_ > 0 && ::poll(&wait, 1, 10000) == 1 && ::read(fds[0], number, sizeof number - 1) > 0)
      display_ = ":" + std::string(number, std::strcspn(number, "\n"));
    ::close(fds[0]);
  }
  ~PrivateXServer() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  const std::string& Display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

struct RawControl {
  int numerator, denominator, threshold;
  bool operator==(const RawControl&) const = default;
};

RawControl ReadRaw(const std::string& display) {
  xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
  RawControl raw{-1, -1, -1};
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
  if (!std::filesystem::exists(kXvfb)) GTEST_SKIP() << "no Xvfb";
  PrivateXServer server;
  ASSERT_FALSE(server.Display().empty());
  SCOPED_TRACE("display " + server.Display());
  std::unique_ptr<IPointerSystem> desktop;
  for (int attempt = 0; attempt < 50 && !desktop; ++attempt) {
    desktop = MakeX11PointerSystem(server.Display().c_str());
    if (!desktop) ::usleep(100000);
  }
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
  const Case cases[] = {
      {3, false, {6, 10, 0}, 6},
      {5, true, {20, 10, 6}, 10},
      {0, true, {2, 10, 6}, 1},
      {10, false, {20, 10, 0}, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.profileSpeed << (c.precision ? " precise" : ""));
    EXPECT_TRUE(ApplyPointerSettings(Profile(c.profileSpeed, c.precision), *desktop));
    EXPECT_EQ(ReadRaw(server.Display()), c.raw);
    ASSERT_EQ(desktop->Read(PointerSetting::kSpeed, speed), SettingStatus::kOk);
    EXPECT_EQ(speed, c.speedRead);
  }
}

TEST(X11PointerSettings, NoServerNoSystem) { EXPECT_EQ(MakeX11PointerSystem(":999999"), nullptr); }

}  // namespace
}  // namespace qm27
