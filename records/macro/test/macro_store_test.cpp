/*
 * Checks the byte image of the macro store and the rules around it. Each 856-byte slot holds a
 * 16-byte header of four little-endian 32-bit fields, forty 8-byte events from offset 16 and a
 * UTF-16 name from offset 336. The macro count follows the forty slots at offset 34240. Tests
 * build stores from lists with BuildMacroStore and read them back through GetMacro, MacroCount and
 * EventCount. They check that a rebuild zeroes unused slots, caps counts at forty and accepts the
 * store's own slots as input.
 */
#include "qm27/macro/macro_store.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace qm27 {
namespace {

// A store is 34 KB: tests keep it on the heap.
std::unique_ptr<MacroStore> EmptyStore() { return std::make_unique<MacroStore>(); }

// Fills the first `events` events with key codes cycling from 0x41, alternating down and up, and a
// delay of 10 ms per index; for i = 3 that gives key 0x44, up, 30 ms. Callers keep `events` at
// most 40, the length of the events array.
tagMACROINFO MacroWithEvents(std::u16string_view name, size_t events) {
  tagMACROINFO macro = NewMacro(name);
  for (size_t i = 0; i < events; ++i) {
    macro.events[i].keyCode = static_cast<uint8_t>(0x41 + i % 26);
    macro.events[i].isKeyUp = static_cast<uint8_t>(i % 2);
    macro.events[i].delayMs.set(static_cast<int32_t>(10 * i));
  }
  macro.eventCount.set(static_cast<uint32_t>(events));
  return macro;
}

TEST(MacroStore, MacroWithEventsAtKnownOffsets) {
  auto store = EmptyStore();
  tagMACROINFO macro = NewMacro(u"Ab");
  macro.recordDelays.set(1);
  macro.loopEnabled.set(1);
  macro.loopCount.set(200);
  macro.eventCount.set(3);
  macro.events[0] = MacroEvent{0xA2, 0, {0, 0}, {}};
  macro.events[1] = MacroEvent{0x43, 0, {0, 0}, {}};
  macro.events[1].delayMs.set(100);
  macro.events[2] = MacroEvent{0x43, 1, {0, 0}, {}};
  macro.events[2].delayMs.set(70000);
  // Slot 0 is replaced by a named macro, so the store holds two live slots and slot 1 starts at
  // byte 856.
  std::vector<tagMACROINFO> list{tagMACROINFO{}, macro};
  list[0] = NewMacro(u"x");
  BuildMacroStore(*store, list);

  const uint8_t* bytes = RecordBytes(*store).data();
  const size_t base = 856;  // slot 1
  // Little-endian header: recordDelays 1, loopEnabled 1, loopCount 200, eventCount 3.
  const uint8_t header[16] = {1, 0, 0, 0, 1, 0, 0, 0, 200, 0, 0, 0, 3, 0, 0, 0};
  EXPECT_EQ(std::memcmp(bytes + base, header, 16), 0);
  // Each event is the key, the up flag, two zero bytes, then a little-endian delay; 70000 is
  // 0x011170, stored as 70 11 01 00.
  const uint8_t events[24] = {0xA2, 0, 0, 0, 0,    0,    0,    0,   // Ctrl down
                              0x43, 0, 0, 0, 100,  0,    0,    0,   // C down, 100 ms
                              0x43, 1, 0, 0, 0x70, 0x11, 0x01, 0};  // C up, 70000 ms
  EXPECT_EQ(std::memcmp(bytes + base + 16, events, 24), 0);
  // The 37 unused event records of slot 1, 296 bytes, must all be zero.
  for (size_t i = base + 40; i < base + 336; ++i) ASSERT_EQ(bytes[i], 0) << i;
  const uint8_t name[6] = {'A', 0, 'b', 0, 0, 0};
  EXPECT_EQ(std::memcmp(bytes + base + 336, name, 6), 0);
  EXPECT_EQ(bytes[8], 1);      // slot 0 loopCount 1
  EXPECT_EQ(bytes[336], 'x');  // slot 0 name
  // Two macros were stored, so the count field just past the forty slots reads 2.
  EXPECT_EQ(bytes[34240], 2);  // macroCount
  // Slots 2 to 39 stay all zeros.
  for (size_t i = 2 * 856; i < 34240; ++i) ASSERT_EQ(bytes[i], 0) << i;

  tagMACROINFO out{};
  ASSERT_TRUE(GetMacro(*store, 1, out));
  EXPECT_EQ(out.name.get(), u"Ab");
  EXPECT_EQ(out.events[2].delayMs.get(), 70000);
  EXPECT_EQ(EventCount(out), 3u);
}

TEST(MacroStore, NewMacroIsZeroButLoopCountAndName) {
  tagMACROINFO macro = NewMacro(u"宏1");
  auto bytes = RecordBytes(macro);
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i == 8 || (i >= 336 && i < 340)) continue;
    ASSERT_EQ(bytes[i], 0) << i;
  }
  EXPECT_EQ(bytes[8], 1);
  EXPECT_EQ(macro.name.get(), u"宏1");
}

TEST(MacroStore, GetMacroBounds) {
  auto store = EmptyStore();
  std::vector<tagMACROINFO> list{NewMacro(u"a"), NewMacro(u"b"), NewMacro(u"c")};
  BuildMacroStore(*store, list);
  tagMACROINFO out = NewMacro(u"untouched");
  struct Case {
    size_t index;
    bool found;
  };
  // An index at or past the count fails and leaves the output as it was.
  for (Case c : {Case{0, true}, Case{2, true}, Case{3, false}, Case{40, false}, Case{1000, false}}) {
    tagMACROINFO copy = out;
    EXPECT_EQ(GetMacro(*store, c.index, copy), c.found) << c.index;
    if (!c.found) {
      EXPECT_EQ(copy.name.get(), u"untouched");
    }
  }
  // MacroCount caps the stored count at 40, so index 39 is reachable and 40 is not, even when the
  // raw field says 1000.
  store->macroCount.set(1000);  // as a damaged file could hold it
  EXPECT_EQ(MacroCount(*store), 40u);
  EXPECT_TRUE(GetMacro(*store, 39, out));
  EXPECT_FALSE(GetMacro(*store, 40, out));
}

TEST(MacroStore, DeletingTheThirdOfFiveCompactsTheStore) {
  auto store = EmptyStore();
  std::vector<tagMACROINFO> list;
  for (size_t i = 0; i < 5; ++i) list.push_back(MacroWithEvents(std::u16string(1, u'a' + i), i + 1));
  BuildMacroStore(*store, list);
  // The editor lists slots 0..count-1, drops one, and rewrites the store.
  std::vector<tagMACROINFO> edited;
  for (size_t i = 0; i < MacroCount(*store); ++i)
    if (i != 2) edited.push_back(store->macros[i]);
  // Slot 4 is dirtied before the rebuild, so the check below shows that BuildMacroStore zeroes
  // slots past the new count instead of keeping old bytes.
  std::memset(RecordBytes(*store).data() + 4 * 856 + 400, 0x5A, 100);  // stale bytes
  BuildMacroStore(*store, edited);
  EXPECT_EQ(store->macroCount.get(), 4u);
  const char16_t expected[] = u"abde";
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(store->macros[i].name.get(), std::u16string(1, expected[i]));
  auto slot4 = RecordBytes(store->macros[4]);
  for (uint8_t byte : slot4) ASSERT_EQ(byte, 0);
}

TEST(MacroStore, BuildFromItsOwnSlotsAndFromTooManyMacros) {
  auto store = EmptyStore();
  std::vector<tagMACROINFO> list;
  // Event counts run 0 to 40, then 0 to 3; only the first 40 macros fit, and macro 39 has 39
  // events.
  for (size_t i = 0; i < 45; ++i) list.push_back(MacroWithEvents(u"m", i % 41));
  BuildMacroStore(*store, list);
  EXPECT_EQ(store->macroCount.get(), 40u);
  EXPECT_EQ(EventCount(store->macros[39]), 39u);
  // The list may be the store's own slots.
  BuildMacroStore(*store, std::span<const tagMACROINFO>(store->macros + 1, 2));
  EXPECT_EQ(store->macroCount.get(), 2u);
  EXPECT_EQ(EventCount(store->macros[0]), 1u);
  EXPECT_EQ(EventCount(store->macros[1]), 2u);
  tagMACROINFO full = MacroWithEvents(u"full", 40);
  EXPECT_EQ(EventCount(full), 40u);
  // A raw count above 40 still reads back as 40.
  full.eventCount.set(77);
  EXPECT_EQ(EventCount(full), 40u);
}

}  // namespace
}  // namespace qm27
