#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# What `glowpad --monitor --thru PORT` adds on the ALSA sequencer of a real
# kernel: boots the VM of tests/vm (qemu, TCG emulation) and there sends
# notes from one port both straight to a receiver and through the monitor's
# port and --thru to the same receiver (bench/thru_probe.cpp). Each note
# arrives twice; the time between its two arrivals (CLOCK_MONOTONIC in the
# guest) is what the monitor adds. Prints median, 99th percentile and
# maximum of each run.
#
# usage: bench/vm_thru_bench.sh [COUNT [INTERVAL_US [RUNS]]]   (default 3000 2000 3)
#   GLOWPAD           the program (default: build/glowpad in the repository)
#   GLOWPAD_VM_CACHE  where the kernel is unpacked (default: build/vm-cache)
#   STRACE=1          count each relay's system calls with strace -c (slows them:
#                     for finding where the time goes, not for the figures)
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
glowpad=${GLOWPAD:-$repo/build/glowpad}
glowpad=$(cd "$(dirname "$glowpad")" && pwd)/$(basename "$glowpad")
count=${1:-3000} interval=${2:-2000} runs=${3:-3}
work=$repo/build-vm-thru-bench
run_dir=$work/run
cache=${GLOWPAD_VM_CACHE:-$repo/build/vm-cache}

for tool in qemu-system-x86_64 busybox stdbuf python3 g++; do
  command -v $tool >/dev/null || { echo "$tool is not installed" >&2; exit 1; }
done
kernel_tree=$("$repo/tests/vm/fetch_kernel.sh" "$cache")

rm -rf "$run_dir"
mkdir -p "$run_dir"
g++ -std=c++20 -O2 -Wall -Wextra "$repo/bench/thru_probe.cpp" -o "$work/thru_probe" -lasound -pthread
cat >"$run_dir/settings" <<SETTINGS
SOURCE_DIR=$repo
BUILD_DIR=$work
RUN_DIR=$run_dir
GUEST_SCRIPT=$repo/bench/vm_thru_guest.sh
GLOWPAD=$glowpad
PROBE=$work/thru_probe
COUNT=$count
INTERVAL_US=$interval
RUNS=$runs
STRACE=${STRACE:-0}
SETTINGS
"$repo/tests/vm/make_initramfs.sh" "$kernel_tree" "$run_dir/settings" "$run_dir/initramfs.gz"
echo "kernel: $(basename "$kernel_tree"); qemu $(qemu-system-x86_64 --version | head -1 | awk '{print $4}'), TCG"
python3 "$repo/tests/vm/run_vm.py" --kernel "$(echo "$kernel_tree"/boot/vmlinuz-*)" \
  --initrd "$run_dir/initramfs.gz" --source-dir "$repo" --build-dir "$work" --run-dir "$run_dir" \
  --deadline 400 >"$run_dir/vm.log" 2>&1 || true
if ! grep -q '^@@bench run .*added' "$run_dir/vm.log"; then
  grep -v '^\[ *[0-9.]*\] ' "$run_dir/vm.log" >&2
  exit 1
fi
grep '^@@bench ' "$run_dir/vm.log" | sed 's/^@@bench //'
echo "arrival times of each note: $run_dir/arrivals-*.txt"
