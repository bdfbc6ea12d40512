#!/usr/bin/env bash
# Installs what building, testing and running the tool need on Debian 12.
# Safe to run again: it only installs packages that are missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev libudev-dev libxcb1-dev libxcb-xtest0-dev
  libxkbcommon-dev libxkbcommon-x11-dev
  fonts-dejavu-core fonts-wqy-microhei
  xvfb xauth openbox trayer xdotool x11-utils
  qemu-system-x86 busybox-static cpio udev
  dpkg-dev file
)

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The kernel of the hidraw tests' VM: Debian's own, kept in a cache folder
# rather than installed on this machine.
$SUDO bash "$(dirname "$0")/vm/kernel.sh" >/dev/null ||
  echo "setup: no kernel for the VM; the hidraw tests in the VM will fail" >&2
