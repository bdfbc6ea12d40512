#!/usr/bin/env bash
# Figures of qm27t-usertools on a desktop (run on request; about three
# minutes): under Xvfb, openbox and trayer with a virtual mouse answering in
# 1 ms, it measures
#   - the time from launch to the tray icon (median of 5 starts; the mouse is
#     read meanwhile),
#   - resident memory (RSS and PSS) with the window hidden after a minute idle,
#     and with the window shown,
#   - wake-ups per second when idle with the mouse connected: context
#     switches of all the tool's threads over 60 s (hidden) and 30 s (shown).
#   scripts/bench-app.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cmake --build "$build" --target qm27t-usertools qm27t-vmouse >/dev/null
bin=$(cd "$build/bin" && pwd)
source app/usertools/test/xsession.sh
start_session
vmouse_say latency 1

memory() { awk '/^Rss:/ { r = $2 } /^Pss:/ { p = $2 } END { printf "RSS %.1f MB, PSS %.1f MB", r / 1024, p / 1024 }' \
  "/proc/$app/smaps_rollup"; }
switches() {
  cat /proc/"$app"/task/*/status 2>/dev/null |
    awk '/^(voluntary|nonvoluntary)_ctxt_switches:/ { s += $2 } END { print s }'
}
threads() { ls /proc/"$app"/task | wc -l; }
end_app() {
  "$bin/qm27t-usertools" exit >/dev/null 2>&1 || true
  until_ok 10 gone "$app" || kill "$app"
  wait "$app" 2>/dev/null || true
}

times=()
for run in 1 2 3 4 5; do
  started=$(now_ms)
  start_app /s
  until_ok 10 has_tray_icon || fail "no tray icon"
  times+=($(($(now_ms) - started)))
  end_app
done
median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n 3p)
step "launch to tray icon: median ${median} ms (runs: ${times[*]} ms; polling adds up to ~20 ms)"

start_app /s
until_ok 10 has_tray_icon || fail "no tray icon"
sleep 5
before=$(switches)
sleep 60
after=$(switches)
step "hidden, after a minute idle: $(memory), $(threads) threads"
step "idle wake-ups, hidden: $(awk -v a="$before" -v b="$after" 'BEGIN { printf "%.2f", (b - a) / 60 }')/s over 60 s"

"$bin/qm27t-usertools" >/dev/null 2>&1  # a second copy brings the window forward
until_ok 10 has_main_window || fail "the window did not come forward"
sleep 5
before=$(switches)
sleep 30
after=$(switches)
step "shown: $(memory)"
step "idle wake-ups, shown: $(awk -v a="$before" -v b="$after" 'BEGIN { printf "%.2f", (b - a) / 30 }')/s over 30 s"
end_app
