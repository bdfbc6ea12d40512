#!/bin/sh
# Runs one test program with a temporary folder of its own as TMPDIR and
# removes that folder however the program ends: a failed assertion, an abort
# or a crash leaves nothing behind in /tmp.
#   run_test.sh PROGRAM [ARGS...]
dir=$(mktemp -d "${TMPDIR:-/tmp}/qm27-run.XXXXXX") || exit 1
# Others may pass through (not list): tests that drop privileges reach the
# folders they open up inside it.
chmod 711 "$dir"
trap 'rm -rf "$dir"' EXIT
trap 'exit 143' HUP INT TERM
TMPDIR=$dir "$@"
exit $?
