#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Instructions per key, independent of machine noise: builds bench_keys, runs
# its scripted session and its baseline (same set-up, no key pressed) under
# callgrind, and divides the difference in instructions by the key count.
#
# usage: bench/callgrind.sh [BUILD_DIR]    (default: build-bench in the repository)
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$repo/build-bench}

die() {
  echo "callgrind: FAIL: $*" >&2
  exit 1
}
command -v valgrind >/dev/null || die "valgrind is missing"

cmake -S "$repo" -B "$build" >/dev/null || die "configure"
cmake --build "$build" -j "$(nproc)" --target bench_keys >/dev/null || die "build"
bench=$build/bench/bench_keys

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Runs bench_keys with "$@" under callgrind; prints "<keys> <instructions>".
measure() {
  local out=$scratch/callgrind.out log=$scratch/valgrind.log printed
  printed=$(valgrind --tool=callgrind --callgrind-out-file="$out" "$bench" "$@" 2>"$log") ||
    { cat "$log" >&2; die "bench_keys $* failed under callgrind"; }
  local keys instructions
  keys=$(sed -n 's/^keys: \([0-9]*\)$/\1/p' <<<"$printed")
  instructions=$(sed -n 's/^summary: \([0-9]*\).*/\1/p' "$out")
  [[ -n $keys && -n $instructions ]] || die "no key count or summary from bench_keys $*"
  echo "$keys $instructions"
}

read -r keys session < <(measure)
read -r _ baseline < <(measure --baseline)
((keys > 0)) || die "the session pressed no keys"
echo "session:  $session instructions ($keys keys)"
echo "baseline: $baseline instructions (no keys)"
awk -v s="$session" -v b="$baseline" -v k="$keys" \
  'BEGIN { printf "per key:  %.0f instructions\n", (s - b) / k }'
