#!/usr/bin/env bash
# The Debian package end to end, as root on a Debian 12 machine: builds it
# from the release build, installs it, starts the installed tool on a virtual
# mouse (offscreen: it applies the default profiles once and keeps a picture
# of its window), then removes the package and checks that nothing of it is
# left. The machine's own udev rules and programs are not touched otherwise.
#   scripts/package-check.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
fail() { echo "package-check: $*" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || { echo "package-check: skipped (dpkg needs root)"; exit 0; }

rm -f "$build"/qm27t_*.deb
(cd "$build" && cpack -G DEB >/dev/null) || fail "cpack failed"
deb=$(ls "$build"/qm27t_*.deb)
echo "package-check: $(basename "$deb"), $(du -h "$deb" | cut -f1)"
dpkg-deb -I "$deb" | grep -E '^ (Depends|Installed-Size):' || true
if dpkg -s qm27t >/dev/null 2>&1; then fail "qm27t is already installed here; remove it first"; fi

work=$(mktemp -d /tmp/qm27t-package.XXXXXX)
vmouse=
cleanup() {
  [ -n "$vmouse" ] && { kill "$vmouse" 2>/dev/null || true; wait "$vmouse" 2>/dev/null || true; }
  dpkg -s qm27t >/dev/null 2>&1 && dpkg --purge qm27t >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT

dpkg -i "$deb" >/dev/null || fail "dpkg -i failed"
[ "$(readlink /usr/bin/qm27t-usertools)" = ../lib/qm27t/qm27t-usertools ] || fail "/usr/bin/qm27t-usertools is not the link to the program folder"
[ -x /usr/lib/qm27t/qm27t-usertools ] && [ -f /usr/lib/qm27t/KBGetKey.so ] && [ -f /usr/lib/qm27t/Setup.ini ] &&
  [ -f /usr/lib/qm27t/Language.xml ] && [ -d /usr/lib/qm27t/Skin ] || fail "the program folder is incomplete"
grep -qx 'PROGRAM="/usr/lib/qm27t/qm27t-udev-match %p", TAG+="uaccess"' /usr/lib/udev/rules.d/70-qm27t.rules ||
  fail "the udev rule does not name the installed helper"
[ -f /usr/share/applications/qm27t-usertools.desktop ] || fail "no desktop entry"

# The installed tool on a virtual mouse, as the run command does it.
export QM27T_VIRTUAL_HID_DIR=$work/devices QM27T_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config
export XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$QM27T_VIRTUAL_HID_DIR" "$QM27T_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
/usr/lib/qm27t/qm27t-vmouse --dir "$QM27T_VIRTUAL_HID_DIR" --flash "$work/flash.bin" </dev/null >/dev/null &
vmouse=$!
for _ in $(seq 50); do ls "$QM27T_VIRTUAL_HID_DIR"/*.vhid >/dev/null 2>&1 && break; sleep 0.1; done
QT_QPA_PLATFORM=offscreen QM27T_DEMO_SCREENSHOT=$work/main-window.png timeout 120 qm27t-usertools \
  >"$work/app.log" 2>&1 || { cat "$work/app.log" >&2; fail "the installed qm27t-usertools failed"; }
! grep -q '^message: ' "$work/app.log" || { cat "$work/app.log" >&2; fail "the installed tool reported a failure"; }
[ -s "$work/main-window.png" ] || fail "the installed tool drew no window"
qm27tctl info | head -n 3
echo "package-check: the installed qm27t-usertools identified and programmed the virtual mouse"

dpkg --purge qm27t >/dev/null || fail "dpkg --purge failed"
for left in /usr/lib/qm27t /usr/bin/qm27t-usertools /usr/bin/qm27tctl /usr/lib/udev/rules.d/70-qm27t.rules \
            /usr/share/applications/qm27t-usertools.desktop; do
  [ ! -e "$left" ] && [ ! -L "$left" ] || fail "$left is left after removing the package"
done
echo "package-check: installed and removed cleanly"
