#!/bin/busybox sh
# /init of the test VM: loads the USB, HID and 9p modules, mounts this
# machine's root read-only with fresh /proc, /sys, /dev, /run and /tmp, and
# runs the command that run.sh left in the shared "out" folder as root.
# Its exit status goes back through the same folder; then the VM powers off.
/bin/busybox --install -s /bin
export PATH=/bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev

say() { echo "vm: $*" > /dev/console; }
fail() { say "$*"; poweroff -f; }

# One module a line, with its parameters.
while read -r module parameters; do
  modprobe "$module" $parameters || say "cannot load module $module"
done < /modules

host=/host
mkdir -p $host
mount -t 9p -o trans=virtio,version=9p2000.L,ro,msize=262144,cache=loose hostroot $host ||
  fail "cannot mount the host's root"
mount -t proc proc $host/proc
mount -t sysfs sysfs $host/sys
mount -t configfs configfs $host/sys/kernel/config
mount -t devtmpfs devtmpfs $host/dev
mount -t tmpfs -o mode=1777 tmpfs $host/tmp
mount -t tmpfs -o mode=755 tmpfs $host/run
mkdir -p $host/tmp/vm-out $host/tmp/home $host/run/udev/rules.d
mount -t 9p -o trans=virtio,version=9p2000.L,msize=262144 out $host/tmp/vm-out ||
  fail "cannot mount the shared out folder"

chroot $host /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
  HOME=/tmp/home TMPDIR=/tmp LC_ALL=C.UTF-8 SYSTEMD_IGNORE_CHROOT=1 QM27T_VM=1 QM27T_VM_OUT=/tmp/vm-out \
  /bin/sh /tmp/vm-out/command < /dev/console > /dev/console 2>&1
echo $? > $host/tmp/vm-out/status
sync
umount $host/tmp/vm-out
poweroff -f
