// The desktop's pointer settings that a profile carries: pointer speed, the
// acceleration ("enhance pointer precision"), wheel lines and double-click
// time. An apply writes those of the shown profile to the desktop.
//
// IPointerSystem is the desktop behind them. A desktop that does not keep a
// setting says so (kUnsupported): that setting is left out and named once on
// stderr, and the apply still succeeds. A read or write that fails makes the
// whole call fail.
#pragma once

#include <array>
#include <memory>
#include <optional>

#include "qm27/profile/profile.h"

namespace qm27 {

inline constexpr char kPointerSettingsFailedMessage[] = " 设置鼠标属性失败！";

enum class SettingStatus { kOk, kUnsupported, kFailed };

// Two motion thresholds and an acceleration level; (0, 0, 0) is no
// acceleration, (6, 10, 1) the enhanced precision.
using PointerAcceleration = std::array<int, 3>;
inline constexpr PointerAcceleration kNoAcceleration = {0, 0, 0};
inline constexpr PointerAcceleration kEnhancedPrecision = {6, 10, 1};

// The four settings: speed 1-20 (10 is the desktop's own
// pace), acceleration, wheel lines per notch (-1: a screen per notch),
// double-click time in milliseconds.
enum class PointerSetting { kSpeed, kAcceleration, kWheelLines, kDoubleClickTime };
inline constexpr int kPointerSettingCount = 4;

class IPointerSystem {
 public:
  virtual ~IPointerSystem() = default;
  // Scalar settings (speed, wheel lines, double-click time).
  virtual SettingStatus Read(PointerSetting setting, int& value) = 0;
  virtual SettingStatus Write(PointerSetting setting, int value) = 0;
  virtual SettingStatus ReadAcceleration(PointerAcceleration& value) = 0;
  virtual SettingStatus WriteAcceleration(const PointerAcceleration& value) = 0;
};

// What a profile asks of the desktop.
struct WantedPointerSettings {
  int speed = 0;
  PointerAcceleration acceleration{};
  int wheelLines = 0;
  int doubleClickMs = 0;
  bool operator==(const WantedPointerSettings&) const = default;
};

// Speed: 2 x pointerSpeed with 0 taken as 1, 10 when out of 0-10.
// Acceleration: enhanced precision when the flag is set. Wheel: -1 when the
// wheel scrolls a page, else wheelScrollLines with a value out of 0-10 taken
// as 3. Double-click: 900 - 70 x doubleClickSpeed, 480 when out of 0-10.
WantedPointerSettings WantedFor(const ProfileRecord& profile);

// Each setting is read first and written only when it differs. False as soon
// as a read or write fails; settings the desktop lacks are left out.
bool ApplyPointerSettings(const ProfileRecord& profile, IPointerSystem& system);

// The running desktop's settings: on GNOME its settings store (speed,
// acceleration profile, double-click time), in another X11 session the X
// server's pointer control (speed and acceleration). What the session does
// not offer reads as kUnsupported.
std::unique_ptr<IPointerSystem> MakeDesktopPointerSystem();
// The X server's pointer control on `display` (null: $DISPLAY); null when it
// cannot be reached. Speed and acceleration only.
std::unique_ptr<IPointerSystem> MakeX11PointerSystem(const char* display);

// Settings kept in memory, for tests and for sessions without a desktop.
class MemoryPointerSystem : public IPointerSystem {
 public:
  SettingStatus Read(PointerSetting setting, int& value) override;
  SettingStatus Write(PointerSetting setting, int value) override;
  SettingStatus ReadAcceleration(PointerAcceleration& value) override;
  SettingStatus WriteAcceleration(const PointerAcceleration& value) override;

  // The values held (speed 10, no acceleration, 3 lines, 500 ms at first).
  int speed = 10;
  PointerAcceleration acceleration = kNoAcceleration;
  int wheelLines = 3;
  int doubleClickMs = 500;
  // A setting that fails on read or on write, and settings the desktop lacks.
  std::optional<PointerSetting> failRead;
  std::optional<PointerSetting> failWrite;
  std::array<bool, kPointerSettingCount> unsupported{};
  // Writes that reached the store.
  int writes = 0;

 private:
  int* Field(PointerSetting setting);
  SettingStatus Check(PointerSetting setting, const std::optional<PointerSetting>& failing) const;
};

}  // namespace qm27
