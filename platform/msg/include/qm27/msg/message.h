// Window messages between the parts of the program.
//
// The program's parts talk to windows by message numbers with two
// parameters, posted (queued, from any thread) or sent (synchronous, on the
// receiver's thread). A MessageTarget is anything that receives them: a
// window of the Qt layer, a test double, or the command-line tool.
#pragma once

#include <cstdint>
#include <string_view>

namespace qm27 {

using WParam = uintptr_t;
using LParam = intptr_t;
using MessageResult = intptr_t;

// Message numbers the program uses.
inline constexpr uint32_t kWmDeviceChange = 0x0219;
inline constexpr uint32_t kWmUser = 0x0400;
inline constexpr uint32_t kWmCommand = 0x0111;
inline constexpr uint32_t kMsgListBoxEdited = 0x0464;    // list box: in-place edit committed
inline constexpr uint32_t kMsgListBoxSelected = 0x0465;  // list box: item chosen
inline constexpr uint32_t kMsgMenuChoice = 0x0500;       // function menu: sub-menu entry, to the main menu
inline constexpr uint32_t kMsgMenuSubChoice = 0x0501;    // function menu: any choice, to the menu's owner
inline constexpr uint32_t kMsgTrayCallback = 0x0600;
inline constexpr uint32_t kMsgSliderPosition = 0x0800;
inline constexpr uint32_t kMsgMarkerValue = 0x0801;
inline constexpr uint32_t kHookKeyMsg = kWmUser + 10;  // HOOKKEY_MSG

class MessageTarget {
 public:
  virtual ~MessageTarget() = default;

  // Queues the message; safe from any thread. Messages posted to one target
  // are delivered in order on the target's own thread. Returns false when the
  // target can no longer receive messages.
  virtual bool PostMessage(uint32_t message, WParam wParam, LParam lParam) = 0;

  // Delivers the message at once and returns the handler's result. Call it
  // on the target's thread.
  virtual MessageResult SendMessage(uint32_t message, WParam wParam, LParam lParam) = 0;
};

// Process-wide registered messages: the same name always gives the same
// number, in the range 0xC000..0xFFFF; names are compared case-insensitively.
// Returns 0 for an empty name or when the range is used up.
uint32_t RegisterMessage(std::string_view name);

}  // namespace qm27
