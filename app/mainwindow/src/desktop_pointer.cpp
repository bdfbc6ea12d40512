// The desktop's pointer settings on Linux.
//
// Pointer speed and acceleration live in the X server's pointer control
// (acceleration numerator/denominator and threshold). The profile's speed s
// (1-20, 10 = the desktop's own pace) and "enhance pointer precision" map
// onto it as:
//   precision off: acceleration s/10 from the first pixel (threshold 0);
//   precision on:  acceleration 2s/10 beyond a threshold of 6 pixels, so
//                  slow, short motions stay exact and fast ones go further.
// Read back, a threshold above 0 is precision on and the speed is the
// factor undone the same way; the X server's default (2/1 beyond 4 pixels)
// reads as speed 10 with precision on.
//
// Wheel lines and double-click time have no X server setting; they are
// left out there.
//
// On a GNOME desktop (X11 or Wayland) the settings store owns the pointer,
// schema "org.gnome.desktop.peripherals.mouse": "speed" (-1 to 1) is
// (s - 10) / 10, "accel-profile" is "adaptive" with precision and "flat"
// without ("default" reads as precision, the desktop's own choice for a
// mouse), and "double-click" holds the double-click time in milliseconds.
// GNOME keeps no wheel lines setting.
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>

#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "qm27/mainwindow/pointer_settings.h"

namespace qm27 {
namespace {

constexpr int kSpeedDenominator = 10;
constexpr int kPrecisionThreshold = 6;

struct PointerControl {
  int numerator = 1;
  int denominator = 1;
  int threshold = 0;
};

class X11PointerSystem : public IPointerSystem {
 public:
  explicit X11PointerSystem(xcb_connection_t* connection) : connection_(connection) {}
  ~X11PointerSystem() override { xcb_disconnect(connection_); }

  SettingStatus Read(PointerSetting setting, int& value) override {
    if (setting != PointerSetting::kSpeed) return SettingStatus::kUnsupported;
    PointerControl control;
    if (!Get(control)) return SettingStatus::kFailed;
    value = SpeedOf(control);
    return SettingStatus::kOk;
  }

  SettingStatus Write(PointerSetting setting, int value) override {
    if (setting != PointerSetting::kSpeed) return SettingStatus::kUnsupported;
    PointerControl control;
    if (!Get(control)) return SettingStatus::kFailed;
    return Set(Compose(value, control.threshold > 0)) ? SettingStatus::kOk : SettingStatus::kFailed;
  }

  SettingStatus ReadAcceleration(PointerAcceleration& value) override {
    PointerControl control;
    if (!Get(control)) return SettingStatus::kFailed;
    value = control.threshold > 0 ? kEnhancedPrecision : kNoAcceleration;
    return SettingStatus::kOk;
  }

  SettingStatus WriteAcceleration(const PointerAcceleration& value) override {
    PointerControl control;
    if (!Get(control)) return SettingStatus::kFailed;
    const bool precision = value != kNoAcceleration;
    return Set(Compose(SpeedOf(control), precision)) ? SettingStatus::kOk : SettingStatus::kFailed;
  }

 private:
  static int SpeedOf(const PointerControl& control) {
    if (control.denominator <= 0) return 10;
    double factor = static_cast<double>(control.numerator) / control.denominator;
    if (control.threshold > 0) factor /= 2;
    return std::clamp(static_cast<int>(std::lround(factor * kSpeedDenominator)), 1, 20);
  }

  static PointerControl Compose(int speed, bool precision) {
    speed = std::clamp(speed, 1, 20);
    return {precision ? 2 * speed : speed, kSpeedDenominator, precision ? kPrecisionThreshold : 0};
  }

  bool Get(PointerControl& out) {
    xcb_generic_error_t* error = nullptr;
    xcb_get_pointer_control_reply_t* reply =
        xcb_get_pointer_control_reply(connection_, xcb_get_pointer_control(connection_), &error);
    std::free(error);
    if (!reply) return false;
    out = {reply->acceleration_numerator, reply->acceleration_denominator, reply->threshold};
    std::free(reply);
    return true;
  }

  bool Set(const PointerControl& control) {
    const xcb_void_cookie_t cookie = xcb_change_pointer_control_checked(
        connection_, static_cast<int16_t>(control.numerator), static_cast<int16_t>(control.denominator),
        static_cast<int16_t>(control.threshold), 1, 1);
    xcb_generic_error_t* error = xcb_request_check(connection_, cookie);
    const bool ok = error == nullptr;
    std::free(error);
    return ok;
  }

  xcb_connection_t* connection_;
};

constexpr char kGnomeMouseSchema[] = "org.gnome.desktop.peripherals.mouse";
constexpr int kGsettingsTimeoutMs = 3000;

// One call of the gsettings tool; the value printed, without its newline.
std::optional<QString> RunGsettings(const QStringList& arguments) {
  QProcess process;
  process.start(QStringLiteral("gsettings"), arguments);
  if (!process.waitForFinished(kGsettingsTimeoutMs) || process.exitStatus() != QProcess::NormalExit ||
      process.exitCode() != 0)
    return std::nullopt;
  return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

class GnomePointerSystem : public IPointerSystem {
 public:
  SettingStatus Read(PointerSetting setting, int& value) override {
    if (setting == PointerSetting::kSpeed) {
      const auto text = Get("speed");
      bool ok = false;
      const double speed = text ? text->toDouble(&ok) : 0;
      if (!ok) return SettingStatus::kFailed;
      value = std::clamp(static_cast<int>(std::lround(10 + 10 * speed)), 1, 20);
      return SettingStatus::kOk;
    }
    if (setting == PointerSetting::kDoubleClickTime) {
      const auto text = Get("double-click");
      bool ok = false;
      value = text ? text->section(' ', -1).toInt(&ok) : 0;  // "int32 400" or "400"
      return ok ? SettingStatus::kOk : SettingStatus::kFailed;
    }
    return SettingStatus::kUnsupported;
  }

  SettingStatus Write(PointerSetting setting, int value) override {
    if (setting == PointerSetting::kSpeed)
      return Set("speed", QString::number((std::clamp(value, 1, 20) - 10) / 10.0));
    if (setting == PointerSetting::kDoubleClickTime) return Set("double-click", QString::number(value));
    return SettingStatus::kUnsupported;
  }

  SettingStatus ReadAcceleration(PointerAcceleration& value) override {
    const auto text = Get("accel-profile");
    if (!text) return SettingStatus::kFailed;
    value = *text == QStringLiteral("'flat'") ? kNoAcceleration : kEnhancedPrecision;
    return SettingStatus::kOk;
  }

  SettingStatus WriteAcceleration(const PointerAcceleration& value) override {
    return Set("accel-profile",
               value == kNoAcceleration ? QStringLiteral("flat") : QStringLiteral("adaptive"));
  }

 private:
  static std::optional<QString> Get(const char* key) {
    return RunGsettings({QStringLiteral("get"), kGnomeMouseSchema, key});
  }
  static SettingStatus Set(const char* key, const QString& value) {
    return RunGsettings({QStringLiteral("set"), kGnomeMouseSchema, key, value}) ? SettingStatus::kOk
                                                                                : SettingStatus::kFailed;
  }
};

bool IsGnomeSession() {
  const QString desktop = qEnvironmentVariable("XDG_CURRENT_DESKTOP");
  if (!desktop.contains(QStringLiteral("GNOME"), Qt::CaseInsensitive)) return false;
  if (QStandardPaths::findExecutable(QStringLiteral("gsettings")).isEmpty()) return false;
  return RunGsettings({QStringLiteral("writable"), kGnomeMouseSchema, QStringLiteral("double-click")})
      .has_value();
}

// A session that keeps none of the settings: each one is left out.
class NoDesktopPointerSystem : public IPointerSystem {
 public:
  SettingStatus Read(PointerSetting, int&) override { return SettingStatus::kUnsupported; }
  SettingStatus Write(PointerSetting, int) override { return SettingStatus::kUnsupported; }
  SettingStatus ReadAcceleration(PointerAcceleration&) override { return SettingStatus::kUnsupported; }
  SettingStatus WriteAcceleration(const PointerAcceleration&) override { return SettingStatus::kUnsupported; }
};

}  // namespace

std::unique_ptr<IPointerSystem> MakeX11PointerSystem(const char* display) {
  xcb_connection_t* connection = xcb_connect(display, nullptr);
  if (xcb_connection_has_error(connection)) {
    xcb_disconnect(connection);
    return nullptr;
  }
  return std::make_unique<X11PointerSystem>(connection);
}

std::unique_ptr<IPointerSystem> MakeDesktopPointerSystem() {
  if (IsGnomeSession()) return std::make_unique<GnomePointerSystem>();
  // Only an X11 session's pointer follows the X server's pointer control.
  if (QGuiApplication::platformName() == "xcb")
    if (auto x11 = MakeX11PointerSystem(nullptr)) return x11;
  return std::make_unique<NoDesktopPointerSystem>();
}

}  // namespace qm27
