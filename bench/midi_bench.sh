#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# What the MIDI module costs a run that sends nowhere (no --port, no
# --list-ports). Builds three programs and runs bench/pty_bench.py on them side
# by side:
#   glowpad                   the program as the build makes it
#   glowpad-midi              main.cpp with the MIDI module linked in: ALSA
#                             through the libasound the sound output links
#                             anyway, libjack loaded only when a JACK port is
#                             asked for
#   glowpad-midi-jack-linked  the same with libjack linked, so that every start
#                             loads it: what loading it on demand saves
# First, as a figure that load on the machine does not move: the instructions
# each one runs for `--version` (start-up, dynamic loading and exit), counted by
# callgrind when valgrind is installed. Options are passed on to pty_bench.py
# (e.g. --runs 10, --no-dialog).
#
# usage: bench/midi_bench.sh [PTY_BENCH_OPTIONS...]
#   GLOWPAD_BENCH_BUILD  where the build goes (default: build-midi-bench in the repository)
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
dir=${GLOWPAD_BENCH_BUILD:-$repo/build-midi-bench}

cmake -S "$repo" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGLOWPAD_TESTS=OFF >/dev/null
cmake --build "$dir" -j "$(nproc)" \
  --target glowpad glowpad_bench_midi glowpad_bench_midi_jack_linked >/dev/null

programs=("glowpad=$dir/glowpad" "glowpad-midi=$dir/bench/glowpad_bench_midi"
          "glowpad-midi-jack-linked=$dir/bench/glowpad_bench_midi_jack_linked")
if command -v valgrind >/dev/null; then
  echo "instructions for --version (callgrind)"
  for entry in "${programs[@]}"; do
    count=$(valgrind --tool=callgrind --callgrind-out-file=/dev/null "${entry#*=}" --version 2>&1 |
            awk '/Collected/ {print $NF}')
    printf '  %-26s %12s\n' "${entry%%=*}" "$count"
  done
  echo
fi

exec python3 "$repo/bench/pty_bench.py" "$dir/glowpad" \
  --variant "midi=$dir/bench/glowpad_bench_midi" \
  --variant "midi-jack-linked=$dir/bench/glowpad_bench_midi_jack_linked" "$@"
