/*
 * Turns a profile's pointer options into desktop values and pushes them through an IPointerSystem,
 * one setting at a time. WantedFor maps the profile's 0–10 slider values to concrete numbers.
 * ApplyPointerSettings then syncs speed, acceleration, wheel lines and double-click time in that
 * order, and stops at the first failure. SyncSetting reads before it writes, writes only on a
 * difference, and treats a missing setting as success after a single stderr note per run.
 * MemoryPointerSystem keeps the values in members; its failRead, failWrite and unsupported fields
 * make a chosen setting fail or be missing, and it counts successful writes.
 */
#include "qm27/mainwindow/pointer_settings.h"

#include <cstdio>
#include <mutex>

namespace qm27 {
namespace {

bool InRange(int value, int low, int high) { return value >= low && value <= high; }

const char* SettingName(PointerSetting setting) {
  switch (setting) {
    case PointerSetting::kSpeed: return "pointer speed";
    case PointerSetting::kAcceleration: return "pointer acceleration";
    case PointerSetting::kWheelLines: return "wheel lines";
    case PointerSetting::kDoubleClickTime: return "double-click time";
  }
  // Reached only for a value outside the four enumerators, in which case the note names an empty
  // string.
  return "";
}

// A setting the desktop lacks is named once per run, not at every apply.
void NoteUnsupported(PointerSetting setting) {
  // The mutex and the flags are shared by every caller, so concurrent applies still print each
  // note at most once.
  static std::mutex lock;
  // One flag per setting, indexed by the setting's enum value; value-initialized to false.
  static std::array<bool, kPointerSettingCount> noted{};
  std::lock_guard guard(lock);
  bool& done = noted[static_cast<size_t>(setting)];
  if (done) return;
  done = true;
  std::fprintf(stderr, "qm27t: this desktop keeps no %s; the profile's value is left out\n",
               SettingName(setting));
}

// One setting: read, compare, write. False on a failure.
template <class Value, class ReadFn, class WriteFn>
bool SyncSetting(PointerSetting setting, const Value& wanted, ReadFn read, WriteFn write) {
  Value current{};
  SettingStatus status = read(current);
  // An equal value costs no write, so an already matching desktop sees no Write call and
  // MemoryPointerSystem's writes counter does not move.
  if (status == SettingStatus::kOk && current == wanted) return true;
  // A write is tried only after a good read. A failed or unsupported read falls through with its
  // own status.
  if (status == SettingStatus::kOk) status = write(wanted);
  // kUnsupported from either the read or the write counts as success, so a desktop that lacks a
  // setting does not fail the apply.
  if (status == SettingStatus::kUnsupported) {
    NoteUnsupported(setting);
    return true;
  }
  return status == SettingStatus::kOk;
}

}  // namespace

WantedPointerSettings WantedFor(const ProfileRecord& profile) {
  WantedPointerSettings wanted;
  const int speed = profile.pointerSpeed.get();
  // Speed 0 maps to 1, 1..10 to twice the value (5 → 10, as the apply test expects), and anything
  // out of range to 10.
  wanted.speed = InRange(speed, 0, 10) ? (speed == 0 ? 1 : 2 * speed) : 10;
  // Any nonzero flag selects enhanced precision.
  wanted.acceleration = profile.enhancePointerPrecision.get() != 0 ? kEnhancedPrecision : kNoAcceleration;
  const int lines = profile.wheelScrollLines.get();
  // Whole-page scrolling wins and is sent as -1. Otherwise 0..10 lines are kept as they are and
  // any other value becomes 3.
  wanted.wheelLines = profile.wheelScrollPage.get() != 0 ? -1 : (InRange(lines, 0, 10) ? lines : 3);
  const int doubleClick = profile.doubleClickSpeed.get();
  // Each step takes 70 ms off 900: 0 → 900, 10 → 900 − 700 = 200. An out-of-range value gives 480.
  wanted.doubleClickMs = InRange(doubleClick, 0, 10) ? 900 - 70 * doubleClick : 480;
  return wanted;
}

bool ApplyPointerSettings(const ProfileRecord& profile, IPointerSystem& system) {
  const WantedPointerSettings wanted = WantedFor(profile);
  // Wraps the int-valued settings in Read/Write. Acceleration has its own typed accessors and goes
  // through SyncSetting directly.
  auto scalar = [&system](PointerSetting setting, int value) {
    return SyncSetting(
        setting, value, [&](int& current) { return system.Read(setting, current); },
        [&](int v) { return system.Write(setting, v); });
  };
  // The && chain runs the four syncs in order and skips the rest after the first false. For
  // example, a failed speed write leaves acceleration, wheel lines and double-click time unread
  // and unwritten.
  return scalar(PointerSetting::kSpeed, wanted.speed) &&
         SyncSetting(
             PointerSetting::kAcceleration, wanted.acceleration,
             [&](PointerAcceleration& current) { return system.ReadAcceleration(current); },
             [&](const PointerAcceleration& v) { return system.WriteAcceleration(v); }) &&
         scalar(PointerSetting::kWheelLines, wanted.wheelLines) &&
         scalar(PointerSetting::kDoubleClickTime, wanted.doubleClickMs);
}

// Acceleration is not an int and has no field here, so Read and Write called with it return
// kFailed before any injected status is checked.
int* MemoryPointerSystem::Field(PointerSetting setting) {
  switch (setting) {
    case PointerSetting::kSpeed: return &speed;
    case PointerSetting::kWheelLines: return &wheelLines;
    case PointerSetting::kDoubleClickTime: return &doubleClickMs;
    case PointerSetting::kAcceleration: return nullptr;
  }
  return nullptr;
}

SettingStatus MemoryPointerSystem::Check(PointerSetting setting,
                                         const std::optional<PointerSetting>& failing) const {
  // An unsupported setting takes precedence over an injected failure for the same setting.
  if (unsupported[static_cast<size_t>(setting)]) return SettingStatus::kUnsupported;
  // Comparing the optional with a value is true only when it holds this setting; an empty optional
  // never matches.
  if (failing == setting) return SettingStatus::kFailed;
  return SettingStatus::kOk;
}

SettingStatus MemoryPointerSystem::Read(PointerSetting setting, int& value) {
  int* field = Field(setting);
  if (!field) return SettingStatus::kFailed;
  const SettingStatus status = Check(setting, failRead);
  if (status == SettingStatus::kOk) value = *field;
  return status;
}

SettingStatus MemoryPointerSystem::Write(PointerSetting setting, int value) {
  int* field = Field(setting);
  if (!field) return SettingStatus::kFailed;
  const SettingStatus status = Check(setting, failWrite);
  if (status == SettingStatus::kOk) {
    *field = value;
    // Only successful writes are counted.
    ++writes;
  }
  return status;
}

SettingStatus MemoryPointerSystem::ReadAcceleration(PointerAcceleration& value) {
  const SettingStatus status = Check(PointerSetting::kAcceleration, failRead);
  if (status == SettingStatus::kOk) value = acceleration;
  return status;
}

SettingStatus MemoryPointerSystem::WriteAcceleration(const PointerAcceleration& value) {
  const SettingStatus status = Check(PointerSetting::kAcceleration, failWrite);
  if (status == SettingStatus::kOk) {
    acceleration = value;
    ++writes;
  }
  return status;
}

}  // namespace qm27
