#!/usr/bin/env bash
# Runs inside the test VM (scripts/vm/run.sh) as root: starts udevd with the
# shipped udev rule, runs the hidraw tests against the gadget mouse, then
# qm27tctl list, info, read and apply against a qm27t-vmouse --usb-gadget.
#   run_in_vm.sh BINDIR RULESFILE
set -uo pipefail
bin=$1
rules=$2
fail() { echo "vm-tests: $*" >&2; exit 1; }
ms() { echo $(( ($(date +%s%N) - $1) / 1000000 )); }

[ -n "${QM27T_VM:-}" ] || fail "runs inside the test VM: scripts/vm/run.sh -- $0 $*"
printf 'vm-figure: VM booted in %s s (kernel uptime when the tests start)\n' "$(cut -d' ' -f1 /proc/uptime)"

# The shipped rule, where udevd reads it on a machine whose /etc is read-only.
cp "$rules" /run/udev/rules.d/ || fail "cannot install $rules"
/lib/systemd/systemd-udevd --daemon >/dev/null 2>&1 || fail "systemd-udevd does not start"
udevadm trigger --action=add >/dev/null 2>&1
udevadm settle --timeout=30 || fail "udev does not settle"

status=0
start=$(date +%s%N)
"$bin/qm27_vm_hidraw_test" --gtest_color=no || status=1
echo "vm-figure: hidraw tests took $(ms "$start") ms"

# The command-line tool against a gadget mouse, as a user would run it. The
# mouse takes its command words from a pipe.
work=$(mktemp -d)
export QM27T_DATA_HOME=$work/data
mkdir -p "$QM27T_DATA_HOME"
mkfifo "$work/words"
"$bin/qm27t-vmouse" --usb-gadget dummy_udc.0 --flash "$work/flash.bin" --name qm27t-cli \
  < "$work/words" > "$work/answers" &
vmouse=$!
exec 3> "$work/words"
for _ in $(seq 200); do
  "$bin/qm27tctl" list >/dev/null 2>&1 && break
  sleep 0.1
done
start=$(date +%s%N)
for command in "list" "info" "read --out $work/read" "apply" "apply"; do
  echo "\$ qm27tctl $command"
  "$bin/qm27tctl" $command || { echo "vm-tests: qm27tctl $command failed"; status=1; }
done
echo "vm-figure: qm27tctl list, info, read and two applies took $(ms "$start") ms"
ls "$work/read" | tr '\n' ' '
echo

# A mouse that stops reading: each run answers within the 1000 ms time-out
# (the message's time), also once the kernel holds the writes (from the fifth
# report on); a process whose write the kernel still holds ends only when
# the kernel lets go of it.
echo stall >&3
for run in 1 2 3 4 5 6; do
  start=$(date +%s%N)
  "$bin/qm27tctl" info 2>&1 >/dev/null | while IFS= read -r line; do
    echo "stalled run $run, after $(ms "$start") ms: $line"
  done
  echo "vm-figure: qm27tctl info on a stalled mouse, run $run, ended after $(ms "$start") ms"
done
echo unstall >&3
sleep 0.5
echo "\$ qm27tctl info   # the mouse reads again"
"$bin/qm27tctl" info | head -n 2 || { echo "vm-tests: qm27tctl info after the stall failed"; status=1; }

echo quit >&3
exec 3>&-
wait "$vmouse" || { echo "vm-tests: qm27t-vmouse did not end cleanly"; status=1; }
[ ! -e /sys/kernel/config/usb_gadget/qm27t-cli ] || { echo "vm-tests: the gadget was left behind"; status=1; }
rm -rf "$work"
exit $status
