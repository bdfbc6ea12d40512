#!/usr/bin/env bash
# Sets everything up, builds, starts a virtual QM27T mouse and runs the tool on it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh release
bin=build/bin

demo=$(mktemp -d /tmp/qm27t-demo.XXXXXX)
export QM27T_VIRTUAL_HID_DIR=$demo/devices
export QM27T_DATA_HOME=$demo/data
mkdir -p "$QM27T_VIRTUAL_HID_DIR" "$QM27T_DATA_HOME"

"$bin/qm27t-vmouse" --dir "$QM27T_VIRTUAL_HID_DIR" --flash "$demo/flash.bin" &
vmouse=$!
trap 'kill $vmouse 2>/dev/null; wait $vmouse 2>/dev/null; rm -rf "$demo"' EXIT
for _ in $(seq 50); do
  ls "$QM27T_VIRTUAL_HID_DIR"/*.vhid >/dev/null 2>&1 && break
  sleep 0.1
done

"$bin/qm27tctl" list
"$bin/qm27tctl" info
