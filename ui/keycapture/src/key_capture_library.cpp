#include "qm27/keycapture/key_capture_library.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdio>

#include "qm27/fs/fs.h"

namespace qm27 {
namespace {

void InstallNothing(MessageTarget*) {}
void RemoveNothing() {}
void SetNoStatus(int32_t) {}

void UseStandIns(KeyCaptureLibrary& library) {
  library.installHook = InstallNothing;
  library.removeHook = RemoveNothing;
  library.setHookStatus = SetNoStatus;
}

// Windows without key capture work as before, so the user hears about it
// once per run, not at every dialog.
void ReportMissingOnce(const std::string& why) {
  static std::atomic<bool> reported{false};
  if (reported.exchange(true)) return;
  std::fprintf(stderr, "qm27t: no key capture (%s); recording keys and shortcuts is off\n", why.c_str());
}

// Windows holding the library loaded. The last one to free it also removes
// the hook: a library that stays mapped after its last unload (the loader
// may keep it) must not go on taking the application's keys.
std::atomic<int>& LoadedCount() {
  static std::atomic<int> count{0};
  return count;
}

template <class Fn>
Fn Lookup(void* module, const char* name) {
  return reinterpret_cast<Fn>(::dlsym(module, name));
}

}  // namespace

KeyCaptureLibrary::KeyCaptureLibrary() { UseStandIns(*this); }

KeyCaptureLibrary::~KeyCaptureLibrary() { FreeKeyCaptureLibrary(*this); }

bool LoadKeyCaptureLibrary(KeyCaptureLibrary& library) {
  return LoadKeyCaptureLibrary(library, ProgramFolder());
}

bool LoadKeyCaptureLibrary(KeyCaptureLibrary& library, const std::filesystem::path& folder,
                           std::string* whyNot) {
  FreeKeyCaptureLibrary(library);
  const std::filesystem::path path = folder / keycapture::kCaptureLibraryFileName;
  std::string why;
  if (void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
    auto install = Lookup<keycapture::InstallHookFn>(module, keycapture::kInstallHookName);
    auto remove = Lookup<keycapture::RemoveHookFn>(module, keycapture::kRemoveHookName);
    auto status = Lookup<keycapture::SetHookStatusFn>(module, keycapture::kSetHookStatusName);
    if (install && remove && status) {
      library.moduleHandle = module;
      library.installHook = install;
      library.removeHook = remove;
      library.setHookStatus = status;
      ++LoadedCount();
      if (whyNot) whyNot->clear();
      return true;
    }
    why = path.string() + " lacks an entry point";
    ::dlclose(module);
  } else {
    const char* error = ::dlerror();
    why = error ? error : path.string() + " does not load";
  }
  ReportMissingOnce(why);
  if (whyNot) *whyNot = why;
  return false;
}

void FreeKeyCaptureLibrary(KeyCaptureLibrary& library) {
  if (library.moduleHandle) {
    if (--LoadedCount() == 0) library.removeHook();
    ::dlclose(library.moduleHandle);
  }
  library.moduleHandle = nullptr;
  UseStandIns(library);
}

}  // namespace qm27
