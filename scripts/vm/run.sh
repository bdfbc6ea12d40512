#!/usr/bin/env bash
# Boots a small VM on Debian's kernel (qemu, no KVM needed) and runs one
# command in it as root. The VM sees this machine's files read-only (so the
# build tree is where it is here) with its own /tmp, /run and /dev; the
# kernel has usbhid, uhid, hidraw, a software USB host+device controller
# (dummy_hcd) and the USB HID gadget function.
#
#   scripts/vm/run.sh [--timeout SECONDS] [--scratch DIR] [--] COMMAND [ARG...]
#
# The command runs in the current folder (read-only) with $QM27T_VM_OUT, a
# folder shared back to DIR/out (default: a temporary folder that is
# removed). The exit status is the command's; 125 when the VM could not
# start or run it, with a one-line reason on stderr.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
timeout=300
scratch_parent=
while [ $# -gt 0 ]; do
  case "$1" in
    --timeout) timeout=$2; shift 2 ;;
    --scratch) scratch_parent=$2; shift 2 ;;
    --) shift; break ;;
    *) break ;;
  esac
done
[ $# -gt 0 ] || { echo "usage: $0 [--timeout SECONDS] [--scratch DIR] [--] COMMAND [ARG...]" >&2; exit 64; }

cant() { echo "vm: cannot start: $*" >&2; exit 125; }

command -v qemu-system-x86_64 >/dev/null || cant "qemu-system-x86_64 is not installed (run scripts/setup.sh)"
command -v busybox >/dev/null && busybox --list | grep -qx modprobe ||
  cant "busybox-static is not installed (run scripts/setup.sh)"
command -v cpio >/dev/null || cant "cpio is not installed (run scripts/setup.sh)"
cache=${QM27T_VM_CACHE:-/var/cache/qm27t-vm}
kernel_root=$(ls -d "$cache"/*/ready 2>/dev/null | sort -V | tail -n1 | xargs -r dirname || true)
[ -n "$kernel_root" ] || cant "no kernel in $cache (run scripts/setup.sh)"
release=$(basename "$kernel_root")
vmlinuz=$kernel_root/boot/vmlinuz-$release
modules=$kernel_root/lib/modules/$release
[ -r "$vmlinuz" ] || cant "$vmlinuz is missing"

if [ -n "$scratch_parent" ]; then
  mkdir -p "$scratch_parent"
  scratch=$(mktemp -d "$scratch_parent/vm.XXXXXX")
else
  scratch=$(mktemp -d)
fi
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/initramfs" "$scratch/out"

# The initramfs: busybox, /init and the modules with what they depend on.
# Two software USB device controllers (dummy_udc.0 and .1), each with its own host port.
load=(configfs virtio_pci 9pnet_virtio 9p usbhid hid-generic uhid "dummy_hcd num=2" libcomposite usb_f_hid)
root=$scratch/initramfs
mkdir -p "$root/bin" "$root/proc" "$root/sys" "$root/dev" "$root/lib/modules/$release"
cp "$(command -v busybox)" "$root/bin/busybox"
cp "$here/init.sh" "$root/init"
chmod 755 "$root/init"
printf '%s\n' "${load[@]}" > "$root/modules"
cp "$modules"/modules.dep "$modules"/modules.alias "$modules"/modules.builtin "$root/lib/modules/$release/" 2>/dev/null || true
needed=$(for line in "${load[@]}"; do
  m=${line%% *}
  file=$(grep -E "(^|/)${m//-/[-_]}\.ko:" "$modules/modules.dep" | head -n1) ||
    { echo "missing module $m" >&2; exit 1; }
  echo "$file" | tr -d ':' | tr ' ' '\n'
done | sort -u) || cant "a module the VM needs is not in $release"
for f in $needed; do
  mkdir -p "$root/lib/modules/$release/$(dirname "$f")"
  cp "$modules/$f" "$root/lib/modules/$release/$f"
done
(cd "$root" && find . | cpio -o -H newc --quiet | gzip -1) > "$scratch/initramfs.gz"

# The command, run in this folder.
{
  echo "cd $(printf %q "$PWD") || exit 125"
  printf 'exec'
  printf ' %q' "$@"
  echo
} > "$scratch/out/command"

started=$(date +%s%N)
set +e
timeout --kill-after=10 "$timeout" qemu-system-x86_64 -accel tcg -m 1024 -smp 1 \
  -nodefaults -display none -no-reboot -serial stdio -monitor none \
  -kernel "$vmlinuz" -initrd "$scratch/initramfs.gz" \
  -append "console=ttyS0 quiet loglevel=3 panic=-1 rdinit=/init" \
  -virtfs local,path=/,mount_tag=hostroot,security_model=none,readonly=on,multidevs=remap \
  -virtfs "local,path=$scratch/out,mount_tag=out,security_model=none" \
  < /dev/null 2> "$scratch/qemu.err" | sed -u 's/\r$//'
qemu=${PIPESTATUS[0]}
set -e
elapsed_ms=$(( ($(date +%s%N) - started) / 1000000 ))
if [ "$qemu" -eq 124 ] || [ "$qemu" -eq 137 ]; then
  echo "vm: the VM did not finish within ${timeout} s" >&2
  exit 125
fi
if [ ! -s "$scratch/out/status" ]; then
  echo "vm: the VM stopped before the command finished (qemu: $(head -c 300 "$scratch/qemu.err" | tr '\n' ' ')exit $qemu)" >&2
  exit 125
fi
printf '\nvm: VM run took %d.%01d s\n' $((elapsed_ms / 1000)) $((elapsed_ms % 1000 / 100)) >&2
exit "$(cat "$scratch/out/status")"
