// The capture library's interface: the three entry points of "KBGetKey.so"
// and the key message it sends.
//
// The library lies in the program folder and is loaded at run time (see
// key_capture_library.h). While installed with a window and switched on,
// it takes every key the application receives, before any window acts on
// it, and sends it to that window as kHookKeyMsg (HOOKKEY_MSG, 0x040A):
//   wParam  the key's virtual-key code (virtual_keys.h)
//   lParam  kHookKeyReleased (0x80) for a release, 0 for a press
// Keys it reports reach no window of the application, so Enter, Esc and
// Space captured in a dialog neither press its buttons nor close it.
//
// How a window crosses into the library: the window handle is the
// window's MessageTarget (qm27/msg/message.h), and the library delivers by
// calling its virtual SendMessage. The library thus needs only that
// abstract class and Qt's shared libraries (for the application-wide event
// filter); it links none of our static libraries, so no registry, event
// type or other process-wide state of ours exists twice, once in the
// program and once in the library. When the target is also a QObject
// (every window of the program is), the library watches it and stops
// sending once it is destroyed, even without a removehook.
#pragma once

#include <cstdint>

#include "qm27/msg/message.h"

namespace qm27::keycapture {

// Bit of lParam set for a key release.
inline constexpr LParam kHookKeyReleased = 0x80;

// The library's file name in the program folder.
inline constexpr char kCaptureLibraryFileName[] = "KBGetKey.so";

// Exported names and their types. The return values carry nothing.
inline constexpr char kInstallHookName[] = "installhook";
inline constexpr char kRemoveHookName[] = "removehook";
inline constexpr char kSetHookStatusName[] = "SetHookStatus";

// installhook: the window that receives the keys from now on; installing
// again only changes the window.
using InstallHookFn = void (*)(MessageTarget* window);
// removehook: forgets the window and switches reporting off; harmless when
// nothing is installed.
using RemoveHookFn = void (*)();
// SetHookStatus: 1 reports keys, any other value stops reporting.
using SetHookStatusFn = void (*)(int32_t status);

}  // namespace qm27::keycapture
