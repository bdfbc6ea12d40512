#include "qm27/mainwindow/pointer_settings.h"

namespace qm27 {
namespace {

// A session that keeps none of the settings: each one is left out.
class NoDesktopPointerSystem : public IPointerSystem {
 public:
  SettingStatus Read(PointerSetting, int&) override { return SettingStatus::kUnsupported; }
  SettingStatus Write(PointerSetting, int) override { return SettingStatus::kUnsupported; }
  SettingStatus ReadAcceleration(PointerAcceleration&) override { return SettingStatus::kUnsupported; }
  SettingStatus WriteAcceleration(const PointerAcceleration&) override { return SettingStatus::kUnsupported; }
};

}  // namespace

std::unique_ptr<IPointerSystem> MakeDesktopPointerSystem() {
  return std::make_unique<NoDesktopPointerSystem>();
}

}  // namespace qm27
