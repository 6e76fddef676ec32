#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A long mixed stream through `glowpad --monitor --log --thru jack:dump` on a
# private JACK server (dummy driver, 48 kHz, 256 frames a period): a song of
# EVENTS events (default 100,000), one in a hundred a SysEx display message
# (two at a time, 1 ms apart), the rest channel pressure, 1 ms apart: 1,000
# events a second, three quarters of what the MIDI wire carries. A second Glowpad plays the song into the monitor's input (its own
# --thru, unpaced); jack_midi_dump takes what the monitor forwards.
# Checked: every event arrives once, in order; the gap between the end of one
# SysEx on the cable and the start of the next is at least the interval.
# Measured: the monitor's CPU and peak memory.
#
# usage: bench/thru_stream_bench.sh [EVENTS]
#   GLOWPAD  the program (default: build/glowpad in the repository)
#   PYTHON   a python3 with mido (default: /usr/bin/python3)
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
glowpad=${GLOWPAD:-$repo/build/glowpad}
python=${PYTHON:-/usr/bin/python3}
events=${1:-100000}
interval_ms=40
server=glowpad-stream-bench-$$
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
cpu_ticks() { awk '{print $14 + $15}' /proc/"$1"/stat; }

# The song, and the events it holds in order, one hex line each.
"$python" - "$events" "$work/stream.mid" "$work/sent.txt" <<'PY'
import sys, mido
count, song, listing = int(sys.argv[1]), sys.argv[2], sys.argv[3]
mid = mido.MidiFile(ticks_per_beat=500)  # 1 ms a tick at 120 bpm
track = mido.MidiTrack()
mid.tracks.append(track)
sent = []
for i in range(count):
    if i % 200 < 2:  # two SysEx in a row, every 200 events
        n = i // 200 * 2 + i % 200
        text = [0x20 + (n + k) % 90 for k in range(20)]
        body = [0x41, 0x10, 0x16, 0x12, 0x20, 0x00, 0x00] + text
        body.append((128 - sum(body[4:]) % 128) % 128)
        message = mido.Message('sysex', data=body, time=1)
    else:
        # Two bytes each, so that the stream fits the wire (31,250 baud).
        message = mido.Message('aftertouch', channel=i % 16, value=(i // 16) % 128, time=1)
    track.append(message)
    sent.append(' '.join('%02x' % b for b in message.bytes()))
mid.save(song)
open(listing, 'w').write('\n'.join(sent) + '\n')
PY

jackd --no-realtime -n "$server" -d dummy -r 48000 -p 256 >"$work/jackd.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do jack_lsp >/dev/null 2>&1 && break; sleep 0.05; done
jack_midi_dump -a dump >"$work/dump.txt" 2>/dev/null &
pids+=($!)
wait_port dump:input
"$glowpad" --monitor --log --thru jack:dump -i "$interval_ms" >"$work/monitor.log" 2>"$work/monitor.err" &
monitor=$!
pids+=($monitor)
wait_port glowpad-monitor:thru
sleep 0.5

ticks=$(cpu_ticks "$monitor")
start=$(date +%s.%N)
"$glowpad" --monitor --log --from "$work/stream.mid" --thru jack:glowpad-monitor:display -i 0 >/dev/null 2>"$work/player.err"
elapsed=$(echo "$(date +%s.%N) - $start" | bc)
# What the monitor still holds goes out: until the receiver gets no more.
count=-1
while [ "$count" != "$(wc -l <"$work/dump.txt")" ]; do count=$(wc -l <"$work/dump.txt"); sleep 2; done
ticks=$(( $(cpu_ticks "$monitor") - ticks ))
echo "played $events events in ${elapsed} s"
awk -v t="$ticks" -v hz="$(getconf CLK_TCK)" -v s="$elapsed" \
  'BEGIN {printf "CPU of the monitor: %.1f %% of one core\n", 100 * t / hz / s}'
echo "peak memory of the monitor: $(awk '/VmHWM/ {print $2, $3}' /proc/"$monitor"/status)," \
     "its own $(awk '/RssAnon/ {print $2, $3}' /proc/"$monitor"/status)"
echo "SysEx the monitor logged: $(grep -vc '^#' "$work/monitor.log" || true);" \
     "its notes of drops: $(grep -c 'dropped' "$work/monitor.log" || true);" \
     "late periods (xruns) the server reported: $(grep -ci 'xrun' "$work/jackd.log" || true)"

"$python" - "$work/sent.txt" "$work/dump.txt" "$interval_ms" <<'PY'
import re, sys
sent = open(sys.argv[1]).read().split('\n')[:-1]
interval_frames = int(sys.argv[3]) * 48
got, frames = [], []
for line in open(sys.argv[2]):
    frame, _, data = line.partition(':')
    # The bytes, without jack_midi_dump's description after them.
    data = ' '.join(re.match(r'(?:\s*[0-9a-fA-F]{2}\b)*', data.strip()).group(0).lower().split())
    if data:
        got.append(data)
        frames.append(int(frame))
print(f"events forwarded: {len(got)} of {len(sent)}; in order and each once: {got == sent}")
if got != sent:
    first = next((i for i, (a, b) in enumerate(zip(got, sent)) if a != b), min(len(got), len(sent)))
    print(f"  first difference at event {first}: sent {sent[first:first + 2]}, got {got[first:first + 2]}")
# The SysEx gaps: from the end of one on a MIDI cable (10 bits a byte at
# 31,250 baud: 15.36 frames a byte at 48 kHz) to the start of the next.
gaps, last_end = [], None
for data, frame in zip(got, frames):
    if data.startswith('f0'):
        if last_end is not None:
            gaps.append(frame - last_end)
        last_end = frame + len(data.split()) * 48000 * 10 / 31250
if gaps:
    print(f"SysEx gaps: {len(gaps)}, smallest {min(gaps) / 48:.2f} ms (interval {interval_frames / 48:.0f} ms), "
          f"below the interval: {sum(1 for g in gaps if g < interval_frames)}")
PY
