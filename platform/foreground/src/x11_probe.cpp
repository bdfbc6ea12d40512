/*
 * Reports which program owns the active X11 window and signals when that window changes.
 * X11ForegroundProbe reads _NET_ACTIVE_WINDOW from the root window, then _NET_WM_PID from that
 * window, and resolves the pid through /proc to an executable path; each missing step yields
 * kUnknownProgram. The probe owns the xcb connection it is given and closes it when destroyed.
 * Callers can poll ChangeNoticeFd and then call TakeChangeNotices to drain queued events and learn
 * whether the active window changed. MakeForegroundProbe falls back to UnknownForegroundProbe,
 * which always answers kUnknownProgram, when no X11 probe can be made.
 */
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>

#include "qm27/foreground/foreground.h"
#include "qm27/x11/connection.h"

namespace qm27::foreground {

namespace {

// Releases xcb replies and events, which xcb allocates with malloc.
struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
template <class T>
using XcbReply = std::unique_ptr<T, FreeDeleter>;

class X11ForegroundProbe final : public IForegroundProbe {
 public:
  X11ForegroundProbe(xcb_connection_t* connection, xcb_window_t root) : connection_(connection), root_(root) {
    // Atoms are interned once; a failed lookup leaves XCB_ATOM_NONE, which PropertyValue turns
    // into no value, so the probe then answers kUnknownProgram.
    activeWindowAtom_ = InternAtom("_NET_ACTIVE_WINDOW");
    pidAtom_ = InternAtom("_NET_WM_PID");
    // Ask for the root window's property changes: the window manager sets
    // _NET_ACTIVE_WINDOW there whenever another window becomes active.
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
    // Flushes so the event-mask request reaches the server now instead of waiting for the next
    // request.
    xcb_flush(connection_);
  }
  // Owns the connection handed over by MakeX11ForegroundProbe; copying is deleted so it is closed
  // exactly once.
  ~X11ForegroundProbe() override { xcb_disconnect(connection_); }
  X11ForegroundProbe(const X11ForegroundProbe&) = delete;
  X11ForegroundProbe& operator=(const X11ForegroundProbe&) = delete;

  std::string ForegroundProgramPath() override {
    // A broken connection cannot answer, so the lookup returns early instead of making round trips
    // that would fail.
    if (xcb_connection_has_error(connection_)) return std::string(kUnknownProgram);
    const auto window = PropertyValue(root_, activeWindowAtom_, XCB_ATOM_WINDOW);
    if (!window || *window == XCB_WINDOW_NONE) return std::string(kUnknownProgram);
    const auto pid = PropertyValue(*window, pidAtom_, XCB_ATOM_CARDINAL);
    if (!pid) return std::string(kUnknownProgram);
    return ProgramPathOfProcess(static_cast<pid_t>(*pid));
  }

  int ChangeNoticeFd() const override { return xcb_get_file_descriptor(connection_); }

  bool TakeChangeNotices() override {
    bool changed = false;
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
      // The high bit of response_type marks events sent by another client; masking it treats those
      // like events generated by the server.
      if ((event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY) {
        const auto* notice = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        if (notice->window == root_ && notice->atom == activeWindowAtom_) changed = true;
      }
      // Every event is freed, not only property notices, so each call fully drains the queue.
      std::free(event);
    }
    return changed;
  }

 private:
  xcb_atom_t InternAtom(const char* name) {
    // only_if_exists is 0, so the server creates the atom if it does not exist yet.
    const auto cookie = xcb_intern_atom(connection_, 0, static_cast<uint16_t>(std::strlen(name)), name);
    XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection_, cookie, nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  }

  // The first 32-bit value of a window property of the given type; nothing
  // when the window is gone or the property is missing or of another kind.
  std::optional<uint32_t> PropertyValue(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) {
    if (property == XCB_ATOM_NONE) return std::nullopt;
    // Asks for one 32-bit unit from offset 0, enough for a window id or a pid; the delete flag 0
    // leaves the property in place.
    const auto cookie = xcb_get_property(connection_, 0, window, property, type, 0, 1);
    xcb_generic_error_t* error = nullptr;
    XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection_, cookie, &error));
    // Only whether a reply came back matters; any error is discarded.
    std::free(error);
    if (!reply || reply->format != 32 || reply->type != type ||
        xcb_get_property_value_length(reply.get()) < 4)
      return std::nullopt;
    uint32_t value;
    // memcpy avoids an unaligned or type-punned read of the reply buffer.
    std::memcpy(&value, xcb_get_property_value(reply.get()), sizeof value);
    return value;
  }

  xcb_connection_t* connection_;
  xcb_window_t root_;
  xcb_atom_t activeWindowAtom_ = XCB_ATOM_NONE;
  xcb_atom_t pidAtom_ = XCB_ATOM_NONE;
};

// Overrides only ForegroundProgramPath; the tests expect its ChangeNoticeFd to be -1.
class UnknownForegroundProbe final : public IForegroundProbe {
 public:
  std::string ForegroundProgramPath() override { return std::string(kUnknownProgram); }
};

}  // namespace

std::unique_ptr<IForegroundProbe> MakeX11ForegroundProbe(const char* display) {
  // The probe takes over x->connection; the Connection value itself goes out of scope here.
  const std::optional<x11::Connection> x = x11::Connect(display);
  if (!x) return nullptr;
  return std::make_unique<X11ForegroundProbe>(x->connection, x->root);
}

std::unique_ptr<IForegroundProbe> MakeUnknownForegroundProbe() {
  return std::make_unique<UnknownForegroundProbe>();
}

std::unique_ptr<IForegroundProbe> MakeForegroundProbe() {
  // When no X server can be reached, the unknown probe is returned instead of null, so callers
  // always get a probe.
  if (auto x11 = MakeX11ForegroundProbe()) return x11;
  return MakeUnknownForegroundProbe();
}

std::string ProgramPathOfProcess(pid_t pid) {
  // pid 0 and negative values never name a process folder; for example, a window whose _NET_WM_PID
  // is 0 ends here.
  if (pid <= 0) return std::string(kUnknownProgram);
  std::error_code error;
  // For pid 1234 this reads the link /proc/1234/exe; it fails once the process has exited or when
  // the link cannot be read.
  const auto path = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
  if (error || path.empty()) return std::string(kUnknownProgram);
  return path.string();
}

}  // namespace qm27::foreground
