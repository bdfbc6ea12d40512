#!/usr/bin/env bash
# Configures and builds one build tree.
#   scripts/build.sh            release build in build/
#   scripts/build.sh asan       ASan+UBSan build in build-asan/
#   scripts/build.sh fuzz       clang libFuzzer targets in build-fuzz/
set -euo pipefail
cd "$(dirname "$0")/.."
kind=${1:-release}
jobs=${JOBS:-$(nproc)}
# ccache, when present, makes rebuilds of several trees cheap.
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
case "$kind" in
  release)
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
    cmake --build build -j "$jobs" ;;
  asan)
    cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQM27T_SANITIZE=ON -DQM27T_BENCHMARKS=OFF "${launcher[@]}" >/dev/null
    cmake --build build-asan -j "$jobs" ;;
  fuzz)
    CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DQM27T_FUZZ=ON -DQM27T_BENCHMARKS=OFF "${launcher[@]}" >/dev/null
    cmake --build build-fuzz -j "$jobs" --target fuzzers ;;
  *)
    echo "usage: $0 [release|asan|fuzz]" >&2; exit 64 ;;
esac
