#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# One command for the pty benchmark: builds glowpad four ways (as shipped,
# with libstdc++ and libgcc linked in; linked dynamically; and both of those
# without ALSA, to show what the sound library costs) and runs bench/pty_bench.py on them side by side with
# the floor program and dialog. Options are passed on to pty_bench.py
# (e.g. --runs 20, --json FILE).
#
# usage: bench/run.sh [PTY_BENCH_OPTIONS...]
#   GLOWPAD_BENCH_BUILD  where the builds go (default: build-pty-bench in the repository)
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
root=${GLOWPAD_BENCH_BUILD:-$repo/build-pty-bench}

build() {
  local dir=$root/$1
  shift
  cmake -S "$repo" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGLOWPAD_TESTS=OFF "$@" >/dev/null
  cmake --build "$dir" -j "$(nproc)" --target glowpad >/dev/null
}

command -v dialog >/dev/null || echo "note: dialog is missing (apt-get install -y dialog)" >&2
# The shipped build links libstdc++ statically; "dynamic" shows what that saves.
build default
build dynamic -DGLOWPAD_STATIC_LIBSTDCXX=OFF
build noalsa -DGLOWPAD_ALSA=OFF
build dynamic-noalsa -DGLOWPAD_ALSA=OFF -DGLOWPAD_STATIC_LIBSTDCXX=OFF

exec python3 "$repo/bench/pty_bench.py" "$root/default/glowpad" \
  --variant "dynamic=$root/dynamic/glowpad" --variant "noalsa=$root/noalsa/glowpad" \
  --variant "dynamic-noalsa=$root/dynamic-noalsa/glowpad" "$@"
