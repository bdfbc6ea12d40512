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

memory() {
  awk '/^Rss:/ { r = $2 } /^Pss:/ { p = $2 } /^Pss_Anon:/ { a = $2 } /^Pss_File:/ { f = $2 } END {
    printf "RSS %.1f MB, PSS %.1f MB (anonymous %.1f MB, files %.1f MB)", r / 1024, p / 1024, a / 1024, f / 1024 }' \
    "/proc/$app/smaps_rollup"
}
# "tid switches" per live thread. Threads that end between two samples take
# their counts with them, so the rate sums the threads present in both.
switches() {
  local t
  for t in /proc/"$app"/task/*; do
    awk -v tid="${t##*/}" '/^(voluntary|nonvoluntary)_ctxt_switches:/ { s += $2 } END { print tid, s }' \
      "$t/status" 2>/dev/null || true
  done
}
# rate "BEFORE" "AFTER" SECONDS
rate() {
  awk -v seconds="$3" 'NR == FNR { before[$1] = $2; next }
    ($1 in before) { sum += $2 - before[$1]; both++ } END {
      printf "%.2f/s over %d s (%d threads present throughout)", sum / seconds, seconds, both }' \
    <(echo "$1") <(echo "$2")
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
step "idle wake-ups, hidden: $(rate "$before" "$after" 60)"

"$bin/qm27t-usertools" >/dev/null 2>&1  # a second copy brings the window forward
until_ok 10 has_main_window || fail "the window did not come forward"
sleep 5
before=$(switches)
sleep 30
after=$(switches)
step "shown: $(memory)"
step "idle wake-ups, shown: $(rate "$before" "$after" 30)"
end_app
