#!/usr/bin/env bash
# qm27t-usertools end to end under a real X server: Xvfb for the display,
# openbox as window manager, trayer as an XEmbed notification area and
# xdotool as the user's hands, against a virtual mouse.
#   e2e.sh BINDIR TOOLDIR SHOTDIR
# BINDIR holds the tool, the virtual mouse, qm27tctl and the data files;
# TOOLDIR holds qm27t-xshot. Start, each tab, Apply with a real click (the
# progress dialog), the mouse's flash against the built pages, a second copy,
# the tray menu, Exit from it. Pictures of each step go to SHOTDIR.
set -euo pipefail
bin=$(cd "$1" && pwd)
xshot=$(cd "$2" && pwd)/qm27t-xshot
shots=$3
mkdir -p "$shots"
shots=$(cd "$shots" && pwd)

source "$(dirname "$0")/xsession.sh"
start_session

shot() { "$xshot" "$shots/$1.png" || fail "no picture $1"; }
# click_in "id x y w h" RECT BUTTON: clicks the middle of RECT (window coordinates).
click_in() {
  local wx wy rx ry rw rh
  read -r _ wx wy _ _ <<<"$1"
  read -r rx ry rw rh <<<"$2"
  xdotool mousemove --sync $((wx + rx + rw / 2)) $((wy + ry + rh / 2)) click "${3:-1}"
}

step "start with /s: the tray icon and no window"
start_app /S
until_ok 20 has_tray_icon || fail "no tray icon with /s"
sleep 1
[ -z "$(main_window)" ] || fail "the window shows with /s"
"$bin/qm27t-usertools" EXIT >/dev/null 2>&1 || fail "the exit copy failed"
until_ok 10 gone "$app" || fail "exit did not end the running copy"
wait "$app" || fail "the tool ended with an error"

step "start"
started=$(date +%s%N)
start_app
until_ok 20 has_main_window || fail "the main window did not appear"
step "window after $((($(date +%s%N) - started) / 1000000)) ms"
main=$(main_window)
tray=$(tray_icon)
[ -n "$tray" ] || fail "no tray icon"
shot start

# changed_shot NAME PREVIOUS: a picture that differs from PREVIOUS (the
# window may take a moment to repaint on a loaded machine).
changed_shot() {
  shot "$1"
  ! cmp -s "$2" "$shots/$1.png"
}
previous=$shots/start.png
for tab in KeyLightSettingRect KeySensitivitySettingRect KeyAdvanceSettingRect KeyKeyDefineSettingRect; do
  click_in "$main" "$(skin_rect MainWindow "$tab")"
  name=tab-${tab#Key}
  name=${name%SettingRect}
  until_ok 5 changed_shot "$name" "$previous" || fail "the picture did not change for $tab"
  sleep 0.3
  shot "$name"  # once the page has settled
  previous=$shots/$name.png
done

step "apply"
vmouse_say latency 3
read -r _ _ pw ph <<<"$(skin_rect ApplyProgressDialog InMainWindowsRect)"
click_in "$main" "$(skin_rect MainWindow KeyApplyRect)"
until_ok 10 has_window "$pw" "$ph" || fail "no progress dialog"
sleep 0.3
shot progress
until_ok 120 no_window "$pw" "$ph" || fail "the progress dialog did not close"
grep -q '^message: ' "$work/app.log" && fail "a message was shown"
page() { dd if="$work/flash.bin" bs=256 skip="$1" count=1 status=none; }
page 5 >"$work/flash-page5.bin"
"$bin/qm27tctl" build --out "$work/built" --base "$work/flash-page5.bin" >/dev/null
for p in 0 1 2 3 5; do
  page "$p" >"$work/flash-page$p.bin"
  cmp -s "$work/built/page$p.bin" "$work/flash-page$p.bin" || fail "flash page $p is not the built page"
done
vmouse_say latency 0
step "flash pages 0-3 and 5 equal the built pages"

step "a second copy"
"$bin/qm27t-usertools" >"$work/second.log" 2>&1 &
second=$!
until_ok 10 gone "$second" || fail "the second copy did not end"
wait "$second" || fail "the second copy failed"
[ "$(windows | awk '$4 * $5 > 100000' | wc -l)" -eq 1 ] || fail "not one main window"

step "tray menu"
read -r tid _ _ _ _ <<<"$tray"
eval "$(geometry "$tid")"
tx=$((X + WIDTH / 2)) ty=$((Y + HEIGHT / 2))
menu_open() { windows | awk '$4 >= 100 && $5 == 73 { found = 1 } END { exit !found }'; }
menu_closed() { ! menu_open; }
xdotool mousemove --sync "$tx" "$ty" click 3
until_ok 10 menu_open || fail "no tray menu"
shot tray-menu
xdotool key Escape
until_ok 10 menu_closed || fail "the tray menu did not close"

# choose Y: opens the tray menu and clicks the item whose middle is Y pixels down.
choose() {
  xdotool mousemove --sync "$tx" "$ty" click 3
  until_ok 10 menu_open || fail "no tray menu"
  read -r _ menuX menuY _ _ <<<"$(windows | awk '$4 >= 100 && $5 == 73 { print; exit }')"
  xdotool mousemove --sync $((menuX + 50)) $((menuY + $1)) click 1
  until_ok 10 menu_closed || fail "the tray menu did not close"
}
entry=$XDG_CONFIG_HOME/autostart/QM27T-UserTools.desktop
step "autorun on and off from the tray menu"
choose $((22 + 11))
until_ok 5 grep -qx "Exec=$bin/qm27t-usertools /s" "$entry" || fail "autorun did not go on"
choose $((22 + 11))
until_ok 5 grep -qx "Hidden=true" "$entry" || fail "autorun did not go off"

step "exit from the tray menu"
choose $((22 + 22 + 7 + 11))
until_ok 10 gone "$app" || fail "the tool did not end"
wait "$app" || fail "the tool ended with an error"
step "passed; pictures in $shots"
