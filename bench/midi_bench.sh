#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# What sending to a MIDI port costs, and what a run that sends nowhere (no
# --port, no --list-ports) pays for the MIDI module: nothing, since it opens,
# connects to and loads no MIDI library. Builds two programs and runs
# bench/pty_bench.py on them side by side:
#   glowpad                   the program as the build makes it
#   glowpad-midi-jack-linked  the same with libjack linked, so that every start
#                             loads it: what loading it on demand saves
#   glowpad-port-jack         glowpad --port jack:midi-monitor, sending to
#                             jack_midi_dump on a private JACK server (dummy
#                             driver), when jackd and jack_midi_dump are there
# First, as a figure that load on the machine does not move: the instructions
# each program runs for `--version` (start-up, dynamic loading and exit),
# counted by callgrind when valgrind is installed. Options are passed on to
# pty_bench.py (e.g. --runs 10, --no-dialog).
#
# usage: bench/midi_bench.sh [PTY_BENCH_OPTIONS...]
#   GLOWPAD_BENCH_BUILD  where the build goes (default: build-midi-bench in the repository)
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
dir=${GLOWPAD_BENCH_BUILD:-$repo/build-midi-bench}

cmake -S "$repo" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGLOWPAD_TESTS=OFF >/dev/null
cmake --build "$dir" -j "$(nproc)" --target glowpad glowpad_bench_midi_jack_linked >/dev/null

programs=("glowpad=$dir/glowpad" "glowpad-midi-jack-linked=$dir/bench/glowpad_bench_midi_jack_linked")
if command -v valgrind >/dev/null; then
  echo "instructions for --version (callgrind)"
  for entry in "${programs[@]}"; do
    count=$(valgrind --tool=callgrind --callgrind-out-file=/dev/null "${entry#*=}" --version 2>&1 |
            awk '/Collected/ {print $NF}')
    printf '  %-26s %12s\n' "${entry%%=*}" "$count"
  done
  echo
fi

variants=(--variant "midi-jack-linked=$dir/bench/glowpad_bench_midi_jack_linked")

# A private JACK server and its receiver, stopped by their pids at the end:
# the receiver first, so that the server ends cleanly.
server_pid=""
receiver_pid=""
stop_jack() {
  local pid
  for pid in $receiver_pid $server_pid; do
    kill -INT "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
}
if command -v jackd >/dev/null && command -v jack_midi_dump >/dev/null; then
  export JACK_DEFAULT_SERVER="glowpad-bench-$$"
  trap stop_jack EXIT
  (trap '' PIPE; exec jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256) \
    >/dev/null 2>&1 &
  server_pid=$!
  sleep 1
  jack_midi_dump midi-monitor >/dev/null 2>&1 &
  receiver_pid=$!
  sleep 1
  variants+=(--variant "port-jack=$dir/glowpad --port jack:midi-monitor")
else
  echo "note: jackd or jack_midi_dump not found (apt-get install jackd2): no figures with --port"
fi

python3 "$repo/bench/pty_bench.py" "$dir/glowpad" "${variants[@]}" "$@"
