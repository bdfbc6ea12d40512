#!/usr/bin/env bash
# Runs a command and fails when it left anything new in /tmp or at the
# file-system root: every test works in its own temporary folder and removes it.
#   scripts/tmp-check.sh COMMAND [ARGS...]
set -uo pipefail
# /tmp/.X11-unix and /tmp/.ICE-unix are the machine's shared X socket folders:
# the first X server (Xvfb in the desktop tests) makes them, as on any desktop.
listing() {
  { ls -A /tmp | sed 's|^|/tmp/|'; ls -A / | sed 's|^|/|'; } |
    grep -vxE '/tmp/\.(X11|ICE)-unix' | sort
}
before=$(listing)
"$@"
status=$?
left=$(comm -13 <(echo "$before") <(listing))
if [ -n "$left" ]; then
  echo "tmp-check: left behind by '$*':" >&2
  echo "$left" | sed 's/^/  /' >&2
  [ "$status" -eq 0 ] && status=1
fi
exit "$status"
