/*
 * Checks the button functions against a target that only records its calls, so each test compares
 * the exact order and arguments of the show, launch and scroll calls. The fixture starts from
 * profile 0's defaults with a sideways amount of 3 and reassigns single buttons. Masks are written
 * in binary, with bit k standing for button k.
 */
#include "qm27/buttonactions/button_actions.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "qm27/buttons/button_catalogue.h"

namespace qm27 {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class RecordingTarget : public IButtonActionTarget {
 public:
  // Each call becomes one string, so ScrollHorizontally(-3) is recorded as "scroll -3".
  void ShowMainWindow() override { calls.push_back("show"); }
  void LaunchProgram(const std::string& path) override { calls.push_back("launch " + path); }
  void ScrollHorizontally(int lines) override { calls.push_back("scroll " + std::to_string(lines)); }
  std::vector<std::string> calls;
};

class ButtonActionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    profile_ = DefaultProfile(0);
    // A fixed amount makes every expected step read as 3 or -3.
    profile_.horizontalScrollSpeed.set(3);
  }
  void Assign(int button, MajorFunction major, const std::u16string& path = u"") {
    profile_.buttons[button].major = major;
    profile_.buttons[button].programPath.set(path);
  }

  ProfileRecord profile_{};
  RecordingTarget target_;
};

TEST_F(ButtonActionsTest, HeldProgramButtonsStartTheirProgramsInButtonOrder) {
  Assign(0, kMajorRunProgram, u"/usr/bin/gimp");
  Assign(3, kMajorRunProgram, u"/home/zoë/notes.txt");
  Assign(5, kMajorRunProgram, u"/usr/bin/never");  // not held
  // Mask 0b1001 holds only buttons 0 and 3, and the launches follow that order.
  RunSoftwareButtonFunctions(0b1001, profile_, target_);
  EXPECT_THAT(target_.calls, ElementsAre("launch /usr/bin/gimp", "launch /home/zoë/notes.txt"));
}

TEST_F(ButtonActionsTest, TwoShowButtonsShowTheWindowOnce) {
  Assign(2, kMajorShowDriver);
  Assign(8, kMajorShowDriver);
  // Bits 2 and 8 are both held, but the show loop stops at button 2, so the window is shown once.
  RunSoftwareButtonFunctions(0b1'0000'0100, profile_, target_);
  EXPECT_THAT(target_.calls, ElementsAre("show"));
}

TEST_F(ButtonActionsTest, ShowThenProgramsThenScrolling) {
  Assign(1, kMajorScrollLeft);
  Assign(4, kMajorRunProgram, u"/bin/app");
  Assign(7, kMajorShowDriver);
  // Bits 1, 4 and 7 are held. The show button is the highest of them, yet its call still comes
  // first.
  RunSoftwareButtonFunctions(0b1001'0010, profile_, target_);
  EXPECT_THAT(target_.calls, ElementsAre("show", "launch /bin/app", "scroll -3"));
}

TEST_F(ButtonActionsTest, TheAmountsSizeScrollsAndTheFunctionGivesTheDirection) {
  profile_.horizontalScrollSpeed.set(-4);
  Assign(0, kMajorScrollRight);
  Assign(1, kMajorScrollLeft);
  ScrollHeldButtons(0b11, profile_, target_);
  EXPECT_THAT(target_.calls, ElementsAre("scroll 4", "scroll -4"));
}

TEST_F(ButtonActionsTest, ADamagedAmountScrollsAtMostAHundredLinesAStep) {
  Assign(0, kMajorScrollLeft);
  // INT32_MIN tests the widening before std::abs, INT32_MAX tests the cap, and 101 is the first
  // value over the limit.
  for (const int32_t amount : {INT32_MIN, INT32_MAX, 101}) {
    profile_.horizontalScrollSpeed.set(amount);
    ScrollHeldButtons(0b1, profile_, target_);
  }
  EXPECT_THAT(target_.calls, ElementsAre("scroll -100", "scroll -100", "scroll -100"));
}

TEST_F(ButtonActionsTest, ReleasedButtonsAndOtherFunctionsDoNothing) {
  Assign(0, kMajorScrollLeft);
  Assign(1, kMajorRunProgram, u"/bin/app");
  Assign(2, kMajorShowDriver);
  RunSoftwareButtonFunctions(0, profile_, target_);
  RunSoftwareButtonFunctions(0b1'1111'1000, profile_, target_);     // buttons with the mouse's own functions
  // Only bits below kButtonCount are read, so bits 9 to 11 do nothing.
  RunSoftwareButtonFunctions(0b1110'0000'0000, profile_, target_);  // bits past the nine buttons
  EXPECT_THAT(target_.calls, IsEmpty());
}

TEST_F(ButtonActionsTest, TheRepeatRunsOnlyWhileAScrollButtonIsHeld) {
  Assign(6, kMajorScrollRight);
  Assign(2, kMajorRunProgram, u"/bin/app");
  EXPECT_TRUE(HoldsScrollButton(0b100'0000, profile_));
  EXPECT_FALSE(HoldsScrollButton(0b000'0100, profile_));
  EXPECT_FALSE(HoldsScrollButton(0, profile_));
  // The program button is held too, but ScrollHeldButtons only scrolls; launching happens only in
  // RunSoftwareButtonFunctions.
  ScrollHeldButtons(0b100'0100, profile_, target_);
  EXPECT_THAT(target_.calls, ElementsAre("scroll 3"));
}

}  // namespace
}  // namespace qm27
