#!/usr/bin/env bash
# Puts Debian's own kernel (the one linux-image-amd64 points at) and its
# modules into the VM cache without installing it on this machine: no
# initramfs or boot loader hooks run. Prints the kernel's folder.
#   scripts/vm/kernel.sh            fetch when missing
#   QM27T_VM_CACHE=DIR              cache folder (default /var/cache/qm27t-vm)
set -euo pipefail
cache=${QM27T_VM_CACHE:-/var/cache/qm27t-vm}

current() { apt-cache depends linux-image-amd64 2>/dev/null | awk '/Depends: linux-image-/ {print $2; exit}'; }
package=$(current)
if [ -z "$package" ]; then
  apt-get update -qq >/dev/null 2>&1 || true
  package=$(current)
fi
if [ -z "$package" ]; then
  echo "vm: apt knows no linux-image-amd64 (run apt-get update)" >&2
  exit 1
fi
release=${package#linux-image-}
root=$cache/$release
if [ -f "$root/ready" ]; then
  echo "$root"
  exit 0
fi

mkdir -p "$cache"
work=$(mktemp -d "$cache/fetch.XXXXXX")
trap 'rm -rf "$work"' EXIT
(cd "$work" && apt-get download -q "$package" >/dev/null 2>&1) || {
  echo "vm: cannot download $package" >&2
  exit 1
}
dpkg-deb -x "$work"/"$package"_*.deb "$work/root"
# Module dependencies for modprobe inside the VM (busybox's depmod, so no kmod is needed).
busybox depmod -b "$work/root" "$release"
rm -rf "$root"
mv "$work/root" "$root"
touch "$root/ready"
echo "$root"
