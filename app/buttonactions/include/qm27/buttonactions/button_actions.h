// The button functions the mouse leaves to this tool: showing the main
// window (major 22), starting a program (18) and scrolling sideways (16
// left, 17 right). The mouse reports which of its nine buttons are down; the
// applied profile of the current slot says what each one does.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "qm27/profile/profile.h"

namespace qm27 {

class IButtonActionTarget {
 public:
  virtual ~IButtonActionTarget() = default;
  // Shows the main window normally, in front and active.
  virtual void ShowMainWindow() = 0;
  virtual void LaunchProgram(const std::string& path) = 0;
  // Scrolls the window under the pointer sideways (negative: left).
  virtual void ScrollHorizontally(int lines) = 0;
};

// A key-status report with the buttons-down mask (bit k: button k): the main
// window once for the lowest show button held, then each held program
// button's program in button order, then one scroll step.
void RunSoftwareButtonFunctions(uint32_t buttonsDown, const ProfileRecord& applied,
                                IButtonActionTarget& target);

// One scroll step for every held scroll button, by the profile's sideways
// scroll amount (its size only; the function gives the direction). Also run
// every 300 ms while a scroll button stays held.
void ScrollHeldButtons(uint32_t buttonsDown, const ProfileRecord& applied, IButtonActionTarget& target);

// True when a held button scrolls sideways, so the repeat must run.
bool HoldsScrollButton(uint32_t buttonsDown, const ProfileRecord& applied);

// The target on this desktop: programs through LaunchProgram, scrolling on
// the X server (nothing without one); showing the window is the caller's.
std::unique_ptr<IButtonActionTarget> MakeDesktopButtonActions(std::function<void()> showMainWindow);

}  // namespace qm27
