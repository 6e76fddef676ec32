#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the libFuzzer targets with clang++ and runs each for SECONDS (default
# 60), all at once, from its committed seed corpus. Exits non-zero when any of
# them finds a crash, a failed check, a leak or a hang; the input that did it
# is left in BUILD/artifacts/.
#
# usage: fuzz/run.sh [SECONDS]
#   GLOWPAD_FUZZ_BUILD  build directory (default: build-fuzz in the repository,
#                       the "fuzz" preset's)
#   FUZZ_FLAGS          more libFuzzer flags, e.g. "-jobs=8 -workers=8"
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-60}
build=${GLOWPAD_FUZZ_BUILD:-$repo/build-fuzz}

die() {
  echo "fuzz: FAIL: $*" >&2
  exit 1
}
[[ $seconds =~ ^[0-9]+$ ]] || die "SECONDS must be a whole number, not '$seconds'"
command -v clang++ >/dev/null || die "clang++ is missing"

mkdir -p "$build"
(cd "$repo" && cmake --preset fuzz -B "$build") >"$build/configure.log" 2>&1 ||
  { cat "$build/configure.log"; die "configure"; }
cmake --build "$build" -j "$(nproc)" --target fuzzers >/dev/null ||
  die "build (run: cmake --build $build --target fuzzers)"
# The fuzzers are named once, in fuzz/CMakeLists.txt, which writes this list.
mapfile -t fuzzers <"$build/fuzz/fuzzers.txt"
((${#fuzzers[@]} > 0)) || die "no fuzzer listed in $build/fuzz/fuzzers.txt"

# New inputs go to a working corpus in the build directory; the committed
# seeds are only read.
pids=()
for name in "${fuzzers[@]}"; do
  mkdir -p "$build/corpus/$name" "$build/artifacts"
  # shellcheck disable=SC2086  # FUZZ_FLAGS holds several flags
  "$build/fuzz/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$build/artifacts/$name-" ${FUZZ_FLAGS:-} \
    "$build/corpus/$name" "$repo/fuzz/corpus/$name" >"$build/$name.log" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!fuzzers[@]}"; do
  name=${fuzzers[$i]}
  if wait "${pids[$i]}"; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/$name.log" | tail -n 1)
    echo "fuzz: $name: ${runs:-?} runs in ${seconds} s, no finding"
  else
    failed=1
    echo "fuzz: $name: FINDING (log: $build/$name.log)" >&2
    tail -n 40 "$build/$name.log" >&2
  fi
done
((failed == 0)) || die "a fuzzer found a fault; the inputs are in $build/artifacts"
echo "fuzz: all fuzzers ran ${seconds} s without a finding"
