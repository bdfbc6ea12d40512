#!/usr/bin/env bash
# Sets everything up, builds and runs every test: the release build, the
# ASan+UBSan build, and a short run of each fuzz target. Each run fails when
# it leaves anything behind in /tmp or at the file-system root.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=${JOBS:-$(nproc)}

bash scripts/build.sh release
# Long sweeps (label "sweep", minutes each) run on request: ctest --test-dir build -L sweep
bash scripts/tmp-check.sh ctest --test-dir build -j "$jobs" --output-on-failure -LE 'fuzz|sweep'
# Each case of the hidraw tests in the VM (label "vm") and the VM's figures.
grep -hE '^vm-figure:|^\[ +(OK|FAILED) +\] GadgetMouse\.|^vm: VM run took' \
  build/Testing/Temporary/LastTest.log || true
# The Debian package: built, installed, run on a virtual mouse, removed.
bash scripts/tmp-check.sh bash scripts/package-check.sh build

bash scripts/build.sh asan
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  bash scripts/tmp-check.sh ctest --test-dir build-asan -j "$jobs" --output-on-failure -LE 'fuzz|sweep|vm'

bash scripts/build.sh fuzz
if [ -n "$(ctest --test-dir build-fuzz -N -L fuzz | grep 'Test *#')" ]; then
  bash scripts/tmp-check.sh ctest --test-dir build-fuzz -j "$jobs" --output-on-failure -L fuzz
fi
