/*
 * Turns the buttons-down mask of a key-status report into calls on an IButtonActionTarget, reading
 * each button's function from the applied profile. RunSoftwareButtonFunctions handles the show and
 * program functions itself and then passes scrolling to ScrollHeldButtons, which the hold repeat
 * also calls on its own. HoldsScrollButton uses the same per-button test to say whether that
 * repeat is needed. DesktopButtonActions, the desktop's target, is reachable only through
 * MakeDesktopButtonActions.
 */
#include "qm27/buttonactions/button_actions.h"

#include <QString>
#include <algorithm>
#include <cstdlib>

#include "qm27/buttons/button_catalogue.h"
#include "qm27/hscroll/mouse_function.h"
#include "qm27/hscroll/x11_desktop.h"
#include "qm27/launch/launch.h"

namespace qm27 {

namespace {

// A profile file may carry any number; one step never scrolls more lines
// than this (the system page offers 1 to 11), so a damaged file cannot keep
// the tool busy posting billions of clicks.
constexpr int64_t kMostLinesPerStep = 100;

// Bit k of the mask is button k, so mask 0b1001 has buttons 0 and 3 down.
bool IsDown(uint32_t buttonsDown, int button) { return (buttonsDown >> button) & 1u; }

// The profile stores the path as UTF-16, and QString converts it to the UTF-8 string that
// LaunchProgram takes.
std::string ProgramPath(const ButtonAssignment& button) {
  const std::u16string path = button.programPath.get();
  return QString::fromUtf16(path.data(), static_cast<qsizetype>(path.size())).toStdString();
}

class DesktopButtonActions final : public IButtonActionTarget {
 public:
  explicit DesktopButtonActions(std::function<void()> showMainWindow) : show_(std::move(showMainWindow)) {}

  void ShowMainWindow() override {
    if (show_) show_();
  }
  void LaunchProgram(const std::string& path) override { qm27::LaunchProgram(path); }
  void ScrollHorizontally(int lines) override {
    // Connected on first use: most users never assign a scroll button.
    if (!x11Tried_) {
      // The flag is set before connecting, so a failed connection is not retried on every step,
      // and scrolling then does nothing.
      x11Tried_ = true;
      x11_ = hscroll::ConnectX11Desktop();
    }
    if (x11_) hscroll::CMouseFunction(*x11_, *x11_).HorizontalScroll(lines);
  }

 private:
  std::function<void()> show_;
  bool x11Tried_ = false;
  std::unique_ptr<hscroll::IX11Desktop> x11_;
};

}  // namespace

void RunSoftwareButtonFunctions(uint32_t buttonsDown, const ProfileRecord& applied,
                                IButtonActionTarget& target) {
  for (int k = 0; k < kButtonCount; ++k) {
    if (IsDown(buttonsDown, k) && applied.buttons[k].major == kMajorShowDriver) {
      target.ShowMainWindow();
      break;
    }
  }
  // This loop has no break, unlike the show loop, so two held program buttons start two programs,
  // even when both name the same one.
  for (int k = 0; k < kButtonCount; ++k) {
    if (IsDown(buttonsDown, k) && applied.buttons[k].major == kMajorRunProgram)
      target.LaunchProgram(ProgramPath(applied.buttons[k]));
  }
  ScrollHeldButtons(buttonsDown, applied, target);
}

void ScrollHeldButtons(uint32_t buttonsDown, const ProfileRecord& applied, IButtonActionTarget& target) {
  // The amount is widened to int64 before std::abs, so INT32_MIN gives 2147483648 without overflow
  // and is then capped to 100. An amount of -4 gives 4.
  const int amount =
      static_cast<int>(std::min(std::abs(int64_t{applied.horizontalScrollSpeed.get()}), kMostLinesPerStep));
  for (int k = 0; k < kButtonCount; ++k) {
    if (!IsDown(buttonsDown, k)) continue;
    if (applied.buttons[k].major == kMajorScrollLeft) target.ScrollHorizontally(-amount);
    if (applied.buttons[k].major == kMajorScrollRight) target.ScrollHorizontally(amount);
  }
}

bool HoldsScrollButton(uint32_t buttonsDown, const ProfileRecord& applied) {
  for (int k = 0; k < kButtonCount; ++k) {
    const uint8_t major = applied.buttons[k].major;
    if (IsDown(buttonsDown, k) && (major == kMajorScrollLeft || major == kMajorScrollRight)) return true;
  }
  return false;
}

std::unique_ptr<IButtonActionTarget> MakeDesktopButtonActions(std::function<void()> showMainWindow) {
  return std::make_unique<DesktopButtonActions>(std::move(showMainWindow));
}

}  // namespace qm27
