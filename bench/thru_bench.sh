#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# What `glowpad --monitor --thru jack:...` adds, on a private JACK server
# (dummy driver, 48 kHz, 256 frames a period):
#   latency   jack_midiseq's notes go to one jack_midi_dump both directly and
#             through the monitor's thru port: each event shows twice, and
#             the frames between its two arrivals are what the thru adds
#             (median and 99th percentile, in frames and periods)
#   CPU       of the monitor at 1,000 events a second, for SECONDS
#   memory    the monitor's peak resident size (VmHWM) after that, and the
#             part that is its own (RssAnon; the rest is the server's shared
#             memory, mapped by every client)
#   idle      the monitor's context switches a second with nothing arriving:
#             JACK's process thread, which the server wakes every period in
#             every client, and the other threads together
#
# usage: bench/thru_bench.sh [SECONDS]   (default 20)
#   GLOWPAD  the program (default: build/glowpad in the repository)
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
glowpad=${GLOWPAD:-$repo/build/glowpad}
seconds=${1:-20}
server=glowpad-thru-bench-$$
work=$(mktemp -d)
pids=()
finish() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; sleep 0.3; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap finish EXIT
export JACK_DEFAULT_SERVER=$server

wait_port() { for _ in $(seq 200); do jack_lsp 2>/dev/null | grep -qx "$1" && return 0; sleep 0.05; done; echo "no port $1" >&2; exit 1; }
switches() {  # context switches of each thread of $1, the most first
  for task in /proc/"$1"/task/*; do awk '/ctxt_switches/ {n += $2} END {print n}' "$task/status"; done | sort -rn
}
cpu_ticks() { awk '{print $14 + $15}' /proc/"$1"/stat; }

jackd --no-realtime -n "$server" -d dummy -r 48000 -p 256 >"$work/jackd.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do jack_lsp >/dev/null 2>&1 && break; sleep 0.05; done
jack_midi_dump -a dump >"$work/dump.txt" 2>/dev/null &
pids+=($!)
wait_port dump:input
"$glowpad" --monitor --log --thru jack:dump >"$work/monitor.log" 2>"$work/monitor.err" &
monitor=$!
pids+=($monitor)
wait_port glowpad-monitor:thru

# Idle first: nothing arrives.
sleep 1
before=($(switches "$monitor"))
sleep 5
after=($(switches "$monitor"))
others=0
for ((i = 1; i < ${#after[@]}; i++)); do others=$((others + after[i] - before[i])); done
echo "idle: JACK's process thread $(( (after[0] - before[0]) / 5 )) wake-ups a second (a period is" \
     "$(( 48000 / 256 )) a second), the other threads $(( others / 5 )) a second"

# A note on and off every 96 frames at 48 kHz: 1,000 events a second.
jack_midiseq seq 96 0 60 48 >/dev/null 2>&1 &
pids+=($!)
wait_port seq:out
jack_connect seq:out dump:input
jack_connect seq:out glowpad-monitor:display
sleep 1
ticks=$(cpu_ticks "$monitor")
sleep "$seconds"
ticks=$(( $(cpu_ticks "$monitor") - ticks ))
hz=$(getconf CLK_TCK)
awk -v t="$ticks" -v hz="$hz" -v s="$seconds" 'BEGIN {printf "CPU at 1,000 events a second: %.1f %% of one core\n", 100 * t / hz / s}'
echo "peak memory: $(awk '/VmHWM/ {print $2, $3}' /proc/"$monitor"/status)," \
     "its own $(awk '/RssAnon/ {print $2, $3}' /proc/"$monitor"/status)"
kill "${pids[-1]}"; unset 'pids[-1]'
sleep 0.5

# Each event comes in twice: the direct one first, the thru's in the same
# period or later. Pairs by order: the n-th note-on direct with the n-th
# through the thru.
python3 - "$work/dump.txt" <<'PY'
import statistics, sys
events = []
for line in open(sys.argv[1]):
    frame, _, data = line.partition(":")
    if data.strip():
        events.append((int(frame), data.split()))
# Consecutive equal events are the pair (a note on and its off are 48
# frames apart, well apart from each other).
gaps = []
i = 0
while i + 1 < len(events):
    (a, da), (b, db) = events[i], events[i + 1]
    if da == db and b - a < 48:
        gaps.append(b - a)
        i += 2
    else:
        i += 1
if not gaps:
    sys.exit("no pairs found")
gaps.sort()
p99 = gaps[min(len(gaps) - 1, int(len(gaps) * 0.99))]
print(f"latency added by --thru over {len(gaps)} events: median {statistics.median(gaps)} frames, "
      f"99th percentile {p99} frames ({p99 / 256:.2f} periods of 256), max {gaps[-1]}")
PY
