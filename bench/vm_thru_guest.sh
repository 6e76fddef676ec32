#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs inside the benchmark VM (see vm_thru_bench.sh): the probe against the
# monitor, its figures as "@@bench" lines on the console.
#   vm_thru_guest.sh RUN_DIR        (RUN_DIR/settings names the binaries)
set -uo pipefail
run_dir=$1
source "$run_dir/settings"
timeout -k 2 "${BENCH_LIMIT:-120}" python3 "$SOURCE_DIR/bench/vm_thru_guest.py" "$run_dir" 2>&1
