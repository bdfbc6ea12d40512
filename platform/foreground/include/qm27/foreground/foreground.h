// Which program owns the foreground window, for switching the mouse's profile
// to the one that names that program.
//
// A probe answers with the full path of the program behind the active window,
// or "<unknown>" when any step of finding it fails. The X11 probe reads the
// root window's _NET_ACTIVE_WINDOW, that window's _NET_WM_PID and the
// process's executable from /proc; it also tells when the active window may
// have changed (the X server's PropertyNotify on the root window), so callers
// look again only then instead of polling. Other desktops (a Wayland
// compositor reporting the active window over D-Bus, say) add a probe of their
// own; without one the program is always "<unknown>" and nothing switches.
#pragma once

#include <sys/types.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace qm27::foreground {

inline constexpr std::string_view kUnknownProgram = "<unknown>";

class IForegroundProbe {
 public:
  virtual ~IForegroundProbe() = default;

  // Full path of the program that owns the foreground window, or
  // kUnknownProgram.
  virtual std::string ForegroundProgramPath() = 0;

  // A descriptor that turns readable when the foreground window may have
  // changed; -1 when this probe cannot tell (callers then ask on a timer).
  virtual int ChangeNoticeFd() const { return -1; }

  // Reads the notices waiting on ChangeNoticeFd(); true when one of them says
  // the active window changed. Never blocks.
  virtual bool TakeChangeNotices() { return false; }
};

// The probe of an X server: `display` as for X clients (null: $DISPLAY).
// Null when no X server can be reached there.
std::unique_ptr<IForegroundProbe> MakeX11ForegroundProbe(const char* display = nullptr);

// A probe that never knows the program (a desktop without a backend).
std::unique_ptr<IForegroundProbe> MakeUnknownForegroundProbe();

// The best probe for this session: X11 when an X server answers, else the
// unknown probe.
std::unique_ptr<IForegroundProbe> MakeForegroundProbe();

// The executable of a running process (/proc/PID/exe), or kUnknownProgram.
std::string ProgramPathOfProcess(pid_t pid);

// The profile whose program text matches the foreground program: profiles
// are tried in order 0..3, and a text matches when it is longer than three
// characters and occurs anywhere in the program path, both compared in lower
// case. An unknown program matches no profile, whatever the texts say.
std::optional<int> ProfileForProgram(std::string_view programPath,
                                     const std::array<std::string, 4>& programTexts);

}  // namespace qm27::foreground
