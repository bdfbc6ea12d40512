# A desktop session for qm27t-usertools under a virtual X server, sourced by
# the end-to-end run and the figures script: Xvfb as display, openbox as
# window manager, trayer as XEmbed notification area, a virtual mouse, every
# folder in one temporary folder, and everything ended and removed on exit.
#   bin=BINDIR; source xsession.sh; start_session
# Provides: work, app (after start_app), fail, step, until_ok, windows,
# window_sized, has_window, gone, skin_rect, vmouse_say.

work=$(mktemp -d /tmp/qm27t-xsession.XXXXXX)
pids=()
cleanup() {
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "${0##*/}: FAILED: $*" >&2
  [ -f "$work/app.log" ] && sed 's/^/  app: /' "$work/app.log" >&2
  exit 1
}
step() { echo "${0##*/}: $*"; }
now_ms() { echo $(($(date +%s%N) / 1000000)); }
# until_ok SECONDS COMMAND...: runs the command every 20 ms until it succeeds.
until_ok() {
  local limit=$(($(now_ms) + $1 * 1000))
  shift
  until "$@"; do
    [ "$(now_ms)" -lt "$limit" ] || return 1
    sleep 0.02
  done
}
gone() { ! kill -0 "$1" 2>/dev/null; }

start_session() {
  local n=90
  while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
  export DISPLAY=:$n
  export HOME=$work/home XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/config
  export QM27T_DATA_HOME=$work/data QM27T_VIRTUAL_HID_DIR=$work/devices
  export QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8
  unset WAYLAND_DISPLAY
  mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME" "$QM27T_DATA_HOME" "$QM27T_VIRTUAL_HID_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"

  Xvfb "$DISPLAY" -screen 0 1280x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  pids+=($!)
  until_ok 10 xdpyinfo >/dev/null 2>&1 || fail "no X server"
  openbox >"$work/openbox.log" 2>&1 &
  pids+=($!)
  trayer --edge top --align right --widthtype request --height 24 --transparent false \
    --SetDockType true >"$work/trayer.log" 2>&1 &
  pids+=($!)
  until_ok 10 xdotool search --class trayer >/dev/null 2>&1 || fail "no tray"

  mkfifo "$work/vmouse.in"
  "$bin/qm27t-vmouse" --dir "$QM27T_VIRTUAL_HID_DIR" --flash "$work/flash.bin" <"$work/vmouse.in" \
    >"$work/vmouse.log" 2>&1 &
  pids+=($!)
  exec 3>"$work/vmouse.in"
  until_ok 10 compgen -G "$QM27T_VIRTUAL_HID_DIR/*.vhid" >/dev/null || fail "no virtual mouse"
}
# A command word for the virtual mouse ("latency 3", "unplug", ...).
vmouse_say() { echo "$*" >&3; }

# start_app [WORDS...]: the tool in the background; its pid in $app.
start_app() {
  "$bin/qm27t-usertools" "$@" >>"$work/app.log" 2>&1 &
  app=$!
  pids+=("$app")
}

geometry() { xdotool getwindowgeometry --shell "$1"; }
# The visible windows of the tool, one "id x y width height" line each.
windows() {
  local id
  for id in $(xdotool search --onlyvisible --pid "$app" 2>/dev/null); do
    (eval "$(geometry "$id")" && echo "$id $X $Y $WIDTH $HEIGHT")
  done
}
# The first visible window of the tool of this size.
window_sized() { windows | awk -v w="$1" -v h="$2" '$4 == w && $5 == h { print; exit }'; }
has_window() { [ -n "$(window_sized "$1" "$2")" ]; }
no_window() { [ -z "$(window_sized "$1" "$2")" ]; }
# The main window: the tool's one large window.
main_window() { windows | awk '{ a = $4 * $5 } a > best { best = a; line = $0 } END { if (best > 100000) print line }'; }
has_main_window() { [ -n "$(main_window)" ]; }
# The tray icon: a visible window of the tool no larger than the tray.
tray_icon() { windows | awk '$4 <= 32 && $5 <= 32 { print; exit }'; }
has_tray_icon() { [ -n "$(tray_icon)" ]; }
# skin_rect SECTION KEY: a rectangle of the skin as "x y width height".
skin_rect() {
  awk -F= -v s="[$1]" -v k="$2" '{ sub(/\r$/, "") } /^\[/ { in_s = ($0 == s) } in_s && $1 == k { print $2; exit }' \
    "$bin/Setup.ini" | tr ',' ' '
}
