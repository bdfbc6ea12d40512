// The recording rules without a window: repeats, delays, the 40-event
// limit, macro names, the loop count field's text and the in-use test.
#include "qm27/macroeditor/macro_recording.h"

#include <gtest/gtest.h>

#include <vector>

#include "qm27/buttons/button_catalogue.h"

namespace qm27::macroeditor {
namespace {

// Flags value these tests pass for a key release; a press passes 0.
constexpr uint32_t kUp = 0x80;

// Installs a clock that reads now_, so a test moves time by adding to now_. The single memory_ is
// shared by every macro a test records into.
class RecordingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetTickSource([this] { return now_; });
    macro_ = NewMacro(u"m");
  }
  // Removes the clock, which captures this, before the fixture is destroyed.
  void TearDown() override { SetTickSource({}); }

  // Records into macro_ unless another macro is given; memory_ is used either way, which is what
  // lets repeat filtering carry over to a later recording.
  bool Record(uint32_t code, uint32_t flags, tagMACROINFO* macro = nullptr) {
    return RecordKeyEvent(macro ? macro : &macro_, code, flags, memory_).stored;
  }
  // Lists the stored events as (key code, up flag) pairs, so a whole sequence can be compared in
  // one check.
  std::vector<std::pair<int, int>> Events() const {
    std::vector<std::pair<int, int>> events;
    for (size_t i = 0; i < EventCount(macro_); ++i)
      events.emplace_back(macro_.events[i].keyCode, macro_.events[i].isKeyUp);
    return events;
  }

  // Any starting tick works, because only the differences between ticks are checked.
  int64_t now_ = 5000;
  RecordingMemory memory_;
  tagMACROINFO macro_{};
};

// Trace: the first A press is stored. The next two presses match the last event and are dropped.
// The release differs and is stored, and the press after it is stored again, giving three events.
TEST_F(RecordingTest, AHeldKeyStoresOnePressThenItsReleaseAndTheNextPress) {
  EXPECT_TRUE(Record('A', 0));
  EXPECT_FALSE(Record('A', 0));  // the key repeats while held
  EXPECT_FALSE(Record('A', 0));
  EXPECT_TRUE(Record('A', kUp));
  EXPECT_TRUE(Record('A', 0));
  EXPECT_EQ(Events(), (std::vector<std::pair<int, int>>{{'A', 0}, {'A', 1}, {'A', 0}}));
}

// The LShift press recorded into macro_ is still the last event in memory_, so the same press in
// the new macro is dropped. Only its release is stored there.
TEST_F(RecordingTest, TheRepeatFilterRemembersTheLastEventOfAnEarlierRecording) {
  EXPECT_TRUE(Record(0xA0, 0));  // LShift held when the first recording stopped
  tagMACROINFO next = NewMacro(u"next");
  EXPECT_FALSE(Record(0xA0, 0, &next));
  EXPECT_TRUE(Record(0xA0, kUp, &next));
  EXPECT_EQ(next.eventCount.get(), 1u);
  EXPECT_EQ(next.events[0].isKeyUp, 1);
}

// Each case stores a B press, waits `pause` ms, then stores the release. The pause goes on
// events[0], and 70000 ms is capped at 65535. A zero pause, or delays switched off, stores 0 and
// reports no delay row.
TEST_F(RecordingTest, DelaysGoToThePreviousEventOnlyWhenSwitchedOn) {
  struct Case {
    const char* name;
    bool delaysOn;
    int64_t pause;
    int32_t stored;
    bool row;
  };
  const Case cases[] = {
      {"off", false, 250, 0, false},
      {"250 ms", true, 250, 250, true},
      {"same tick", true, 0, 0, false},
      {"70 s", true, 70000, 65535, true},
      {"exactly the limit", true, 65535, 65535, true},
  };
  for (const Case& c : cases) {
    // Both are reset so that no case sees the events or the last key of the case before it.
    memory_ = {};
    macro_ = NewMacro(u"m");
    macro_.recordDelays.set(c.delaysOn);
    const RecordedEvent first = RecordKeyEvent(&macro_, 'B', 0, memory_);
    EXPECT_FALSE(first.delayRow) << c.name << ": the first event has no pause before it";
    now_ += c.pause;
    const RecordedEvent second = RecordKeyEvent(&macro_, 'B', kUp, memory_);
    ASSERT_TRUE(second.stored) << c.name;
    EXPECT_EQ(macro_.events[0].delayMs.get(), c.stored) << c.name;
    EXPECT_EQ(second.delayRow.has_value(), c.row) << c.name;
    if (c.row) {
      EXPECT_EQ(*second.delayRow, c.stored) << c.name;
    }
    EXPECT_EQ(macro_.events[1].delayMs.get(), 0) << c.name << ": the last event has no delay yet";
  }
}

// A null macro is rejected before memory_ changes, so lastKeyCode stays 0. Forty alternating C
// presses and releases fill the macro; the D press after them is refused and leaves the memory at
// C.
TEST_F(RecordingTest, NoMacroOrAFullMacroStoresNothingAndKeepsTheMemory) {
  EXPECT_FALSE(RecordKeyEvent(nullptr, 'C', 0, memory_).stored);
  EXPECT_EQ(memory_.lastKeyCode, 0u);
  for (int i = 0; i < 40; ++i) ASSERT_TRUE(Record('C', i % 2 ? kUp : 0)) << i;
  EXPECT_FALSE(Record('D', 0));
  EXPECT_EQ(macro_.eventCount.get(), 40u);
  EXPECT_EQ(memory_.lastKeyCode, uint32_t{'C'});
}

// From code 0x1A5 only the low byte 0xA5 is kept, and flags 0x81 counts as a release because its
// 0x80 bit is set.
TEST_F(RecordingTest, TheKeyCodeIsTheLowByteAndAnyReleaseBitCounts) {
  EXPECT_TRUE(Record(0x1A5, 0x81));
  EXPECT_EQ(macro_.events[0].keyCode, 0xA5);
  EXPECT_EQ(macro_.events[0].isKeyUp, 1);
}

// Builds one macro per name; a macro's index is its position in the list.
std::vector<tagMACROINFO> Named(std::initializer_list<std::u16string_view> names) {
  std::vector<tagMACROINFO> macros;
  for (auto name : names) macros.push_back(NewMacro(name));
  return macros;
}

// The last argument is the index of the macro being renamed, whose own name is skipped; -1 checks
// all of them. Only ASCII letters are folded, so ÉTé matches Été but éTé does not.
TEST(MacroNames, ExistIgnoringTheCaseOfAsciiLettersOnly) {
  const auto macros = Named({u"Jump", u"Été"});
  EXPECT_TRUE(NameExists(macros, u"JUMP", -1));
  EXPECT_TRUE(NameExists(macros, u"jump", 1));
  EXPECT_FALSE(NameExists(macros, u"jump", 0));  // its own name
  EXPECT_TRUE(NameExists(macros, u"ÉTé", -1));   // only the T is folded
  EXPECT_FALSE(NameExists(macros, u"éTé", -1));
  EXPECT_FALSE(NameExists(macros, u"Jump ", -1));
}

// The number is the macro count plus one, with + added when that name exists ignoring case.
// {T1,T3} gives T3+, {t1,x} gives T3 and {T1,t3} gives T3+. A 300-character base is cut so that
// the name with its number is 259 long.
TEST(MacroNames, NewTakesTheNextNumberAndAPlusWhenTaken) {
  EXPECT_EQ(NewMacroName({}, u"T"), u"T1");
  EXPECT_EQ(NewMacroName(Named({u"T1", u"T3"}), u"T"), u"T3+");
  EXPECT_EQ(NewMacroName(Named({u"t1", u"x"}), u"T"), u"T3");
  EXPECT_EQ(NewMacroName(Named({u"T1", u"t3"}), u"T"), u"T3+");
  const std::u16string longBase(300, u'x');
  const std::u16string name = NewMacroName({}, longBase);
  EXPECT_EQ(name.size(), 259u);
  EXPECT_EQ(name.back(), u'1');
}

// A zeroed profile set has major 0 everywhere, which is not kMajorMacro, so index 0 is not in use.
// A button's macroIndex counts only while its major is kMajorMacro.
TEST(MacroInUse, AnyButtonOfAnyProfileCounts) {
  ProfileSet profiles{};
  EXPECT_FALSE(IsMacroInUse(profiles, 0));  // all zero: major 0
  profiles[3].buttons[8].major = kMajorMacro;
  profiles[3].buttons[8].macroIndex = 2;
  EXPECT_TRUE(IsMacroInUse(profiles, 2));
  EXPECT_FALSE(IsMacroInUse(profiles, 1));
  EXPECT_FALSE(IsMacroInUse(profiles, -1));
  profiles[3].buttons[8].major = kMajorMedia;
  EXPECT_FALSE(IsMacroInUse(profiles, 2));
}

// Leading spaces and + are accepted. -5 wraps to 2^32-5, and values too large for 32 bits saturate
// at 4294967295. Empty text, trailing characters and non-ASCII digits give no value. The clamp
// then maps 0 to 1 and anything above 255 to 255.
TEST(LoopCountField, UnsignedDecimalTextOnly) {
  struct Case {
    const char* text;
    std::optional<uint32_t> value;
  };
  const Case cases[] = {
      {"7", 7u},
      {"  12", 12u},
      {"+3", 3u},
      {"0", 0u},
      {"-5", 4294967291u},
      {"99999999999", 4294967295u},
      {"", std::nullopt},
      {" ", std::nullopt},
      {"abc", std::nullopt},
      {"5x", std::nullopt},
      {"5 ", std::nullopt},
      {"-", std::nullopt},
      {"٣", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseLoopCount(QString::fromUtf8(c.text)), c.value) << c.text;
  EXPECT_EQ(ClampLoopCount(0), 1u);
  EXPECT_EQ(ClampLoopCount(300), 255u);
  EXPECT_EQ(ClampLoopCount(4294967291u), 255u);
  EXPECT_EQ(ClampLoopCount(9), 9u);
}

}  // namespace
}  // namespace qm27::macroeditor
