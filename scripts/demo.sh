#!/usr/bin/env bash
# The README's run command: sets up, builds only what it runs (the tool, the
# virtual mouse, the command-line tool, the skin and language files), starts
# a virtual QM27T mouse and runs qm27t-usertools on it.
#   With a display: the window appears (the mouse is identified) with its
#   tray icon; the demo ends when the tool is ended from its tray menu.
#   Without one: the tool runs offscreen, applies the default profiles with
#   its own Apply, the mouse's flash is checked against the pages built from
#   the saved profiles, and a picture of the main window is kept.
# Either way nothing is left running. scripts/test.sh builds everything else.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=${JOBS:-$(nproc)}
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
cmake --build build -j "$jobs" --target qm27t-usertools qm27t-vmouse qm27tctl
bin=build/bin

demo=$(mktemp -d /tmp/qm27t-demo.XXXXXX)
export QM27T_VIRTUAL_HID_DIR=$demo/devices
export QM27T_DATA_HOME=$demo/data
export XDG_CONFIG_HOME=$demo/config
mkdir -p "$QM27T_VIRTUAL_HID_DIR" "$QM27T_DATA_HOME" "$XDG_CONFIG_HOME" "$demo/runtime"
chmod 700 "$demo/runtime"
# The desktop's runtime folder when there is one (a copy already running
# there is brought forward), else a private one.
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$demo/runtime}

vmouse=
app=
cleanup() {
  for pid in $app $vmouse; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$demo"
}
trap cleanup EXIT

"$bin/qm27t-vmouse" --dir "$QM27T_VIRTUAL_HID_DIR" --flash "$demo/flash.bin" &
vmouse=$!
for _ in $(seq 50); do
  ls "$QM27T_VIRTUAL_HID_DIR"/*.vhid >/dev/null 2>&1 && break
  sleep 0.1
done
"$bin/qm27tctl" list

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "demo: qm27t-usertools is running; end it with Exit in its tray menu"
  "$bin/qm27t-usertools" &
  app=$!
  wait "$app" || true
  app=
  exit 0
fi

# No display: the tool runs offscreen and applies once by itself, as its
# own single copy.
export XDG_RUNTIME_DIR=$demo/runtime
shot=build/screenshots/demo-main-window.png
mkdir -p "$(dirname "$shot")"
rm -f "$shot"
QT_QPA_PLATFORM=offscreen QM27T_DEMO_SCREENSHOT=$PWD/$shot "$bin/qm27t-usertools" >"$demo/app.log" 2>&1 &
app=$!
wait "$app" || true
app=
# Qt's offscreen platform says what it cannot do (raise, window masks).
grep -v '^This plugin does not support' "$demo/app.log" || true
if grep -q '^message: ' "$demo/app.log"; then
  echo "demo: the tool reported a failure (above)" >&2
  exit 1
fi

# The flash against the pages built from the profiles the tool saved (the
# settings page keeps the mouse's own bytes that no profile holds).
page() { dd if="$demo/flash.bin" bs=256 skip="$1" count=1 status=none; }
page 5 >"$demo/flash-page5.bin"
"$bin/qm27tctl" build --out "$demo/built" --base "$demo/flash-page5.bin" >/dev/null
for n in 0 1 2 3 5; do
  page "$n" >"$demo/flash-page$n.bin"
  if ! cmp -s "$demo/built/page$n.bin" "$demo/flash-page$n.bin"; then
    echo "demo: flash page $n differs from the built page" >&2
    exit 1
  fi
done
"$bin/qm27tctl" info
echo "demo: the mouse's flash pages 0-3 and 5 equal the pages built from the saved profiles"
echo "demo: picture of the main window: $shot"
