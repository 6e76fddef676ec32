#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# --show as fast as reading: builds glowpad as shipped and runs
# bench/show_bench.py on it, side by side with xxd on the same files (a
# 60 MB song without SysEx, 200 MB .syx files of display messages). Options
# are passed on (e.g. --runs 10, --only song.mid).
#
# usage: bench/show_bench.sh [SHOW_BENCH_OPTIONS...]
#   GLOWPAD_BENCH_BUILD  where the build and the files go (default: build-show-bench in the repository)
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
dir=${GLOWPAD_BENCH_BUILD:-$repo/build-show-bench}
command -v xxd >/dev/null || { echo "show_bench: xxd is missing (apt-get install xxd)" >&2; exit 1; }

cmake -S "$repo" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGLOWPAD_TESTS=OFF >/dev/null
cmake --build "$dir" -j "$(nproc)" --target glowpad >/dev/null
exec python3 "$repo/bench/show_bench.py" "$dir/glowpad" --work "$dir/files" "$@"
