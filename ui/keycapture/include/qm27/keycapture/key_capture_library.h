// KeyCaptureLibrary: one window's connection to the capture library
// ("KBGetKey.so" in the program folder, see capture_entry_points.h).
//
// The macro editor and the shortcut dialog each own one: loaded when the
// window object is made, freed when it goes. The three entry points are
// always safe to call: when the library is missing or lacks one of them,
// they are stand-ins that do nothing, so the window works without key
// capture; the program says so once on stderr.
#pragma once

#include <filesystem>
#include <string>

#include "qm27/keycapture/capture_entry_points.h"

namespace qm27 {

struct KeyCaptureLibrary {
  void* moduleHandle = nullptr;  // the loaded library; null when not loaded
  keycapture::InstallHookFn installHook;
  keycapture::RemoveHookFn removeHook;
  keycapture::SetHookStatusFn setHookStatus;

  KeyCaptureLibrary();
  // Frees the library if it is still loaded.
  ~KeyCaptureLibrary();
  KeyCaptureLibrary(const KeyCaptureLibrary&) = delete;
  KeyCaptureLibrary& operator=(const KeyCaptureLibrary&) = delete;

  bool Loaded() const { return moduleHandle != nullptr; }
};

// Loads the library from the running program's folder. Returns whether it
// loaded with all three entry points. Loading again first frees the library.
bool LoadKeyCaptureLibrary(KeyCaptureLibrary& library);
// The same from another folder, and why it failed (empty on success).
bool LoadKeyCaptureLibrary(KeyCaptureLibrary& library, const std::filesystem::path& folder,
                           std::string* whyNot = nullptr);

// Unloads the library when it is loaded; the entry points become the
// stand-ins that do nothing.
void FreeKeyCaptureLibrary(KeyCaptureLibrary& library);

}  // namespace qm27
