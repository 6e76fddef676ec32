#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# glowpad --monitor --from SONG.MID through the real binary: the log lines
# (first- and second-generation rules), --speed, --capture as .syx and .mid
# read back by --show and mido, SIGTERM and SIGKILL during a capture, and
# the usage errors. The JACK input has its own tests (tests/jack).
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init monitor "${1:-}"
cd "$E2E_DIR"

python=""
for candidate in /usr/bin/python3 python3; do
  if "$candidate" -c 'import mido' 2>/dev/null; then python=$candidate; break; fi
done
[[ -n $python ]] || fail "no python3 with mido (apt-get install python3-mido)"

run() {
  status=0
  "$E2E_BINARY" "$@" </dev/null >out 2>err || status=$?
  err=$(cat err)
}

# A titled song: HELLO at 0, a program change on part 1 at 500 ms, LATE at
# 750 ms (under the program-change screen), a note at 1000 ms, a GS reset at
# 1250 ms; 480 ticks a quarter at 120 a minute.
"$python" - <<'PY'
import mido
def text(s):
    data = [0x20, 0x00, 0x00] + list(s.encode())
    return mido.Message("sysex", data=[0x41, 0x10, 0x16, 0x12] + data + [(128 - sum(data) % 128) % 128])
song = mido.MidiFile(type=1, ticks_per_beat=480)
song.tracks.append(mido.MidiTrack([mido.MetaMessage("set_tempo", tempo=500000, time=0),
                                   text("HELLO").copy(time=0),
                                   mido.Message("program_change", channel=1, program=4, time=480),
                                   text("LATE").copy(time=240),
                                   mido.Message("note_on", channel=1, note=60, velocity=90, time=240),
                                   mido.Message("sysex", data=[0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41],
                                                time=240)]))
song.save("title.mid")
# Two messages a minute apart, for the signals.
slow = mido.MidiFile(type=0, ticks_per_beat=480)
slow.tracks.append(mido.MidiTrack([text("FIRST").copy(time=0), text("SECOND").copy(time=480 * 120)]))
slow.save("slow.mid")
PY
tab=$'\t'

run --monitor --from title.mid --speed 100 --unit-generation old
expect_eq "old: status" "0" "$status"
expect_eq "old: the log" "# listening to title.mid (a song, at 100x); MT-32 rules of the first generation (1.0x)
0${tab}title.mid${tab}MT-32 display text${tab}valid${tab}HELLO
750${tab}title.mid${tab}MT-32 display text${tab}valid; not shown: the program-change screen is up${tab}LATE
1250${tab}title.mid${tab}GS reset${tab}valid${tab}" "$(cat out)"
expect_eq "old: nothing on standard error" "" "$err"

run --monitor --from title.mid --speed 100 --log
expect_eq "new: the late text is shown" \
  "750${tab}title.mid${tab}MT-32 display text${tab}valid${tab}LATE" "$(sed -n 3p out)"

# In song time: at the first speed the last message comes after 1.25 s.
start=$(date +%s%N)
run --monitor --from title.mid --log
elapsed_ms=$(( ($(date +%s%N) - start) / 1000000 ))
(( elapsed_ms >= 1200 )) || fail "played in ${elapsed_ms} ms, faster than the song's 1250"
(( elapsed_ms < 5000 )) || fail "played in ${elapsed_ms} ms"

# --capture: the SysEx messages as they came, as .syx and as .mid.
run --monitor --from title.mid --speed 100 --capture got.syx
expect_eq "capture .syx: status" "0" "$status"
expect_eq "capture .syx: the bytes" \
  "f0411016122000004845 4c4c4f6cf7f0411016122000004c4154453af7f04110421240007f0041f7" \
  "$(xxd -p got.syx | tr -d '\n' | sed 's/^\(.\{20\}\)/\1 /')"
run --show got.syx
expect_eq "capture .syx: --show" "got.syx: 3 messages, all valid" "$(tail -n 1 out)"

run --monitor --from title.mid --speed 100 --capture got.mid
expect_eq "capture .mid: status" "0" "$status"
dump() {
  "$python" - "$1" <<'PY'
import sys, mido
song = mido.MidiFile(sys.argv[1])
print("type", song.type, "tracks", len(song.tracks), "ticks_per_beat", song.ticks_per_beat)
tick = 0
for message in song.tracks[0]:
    tick += message.time
    if message.type == "sysex":
        print("tick", tick, " ".join("%02X" % b for b in message.bytes()))
    else:
        print("tick", tick, message.type)
PY
}
expect_eq "capture .mid: mido reads the arrival times" "type 0 tracks 1 ticks_per_beat 500
tick 0 set_tempo
tick 0 F0 41 10 16 12 20 00 00 48 45 4C 4C 4F 6C F7
tick 750 F0 41 10 16 12 20 00 00 4C 41 54 45 3A F7
tick 1250 F0 41 10 42 12 40 00 7F 00 41 F7
tick 1250 end_of_track" "$(dump got.mid)"
run --show got.mid
expect_eq "capture .mid: --show" "got.mid: 3 messages, all valid" "$(tail -n 1 out)"

# An existing capture is kept without -f.
run --monitor --from title.mid --speed 100 --capture got.mid
expect_eq "existing capture: status" "1" "$status"
expect_eq "existing capture: why" "glowpad: got.mid exists; add -f to replace it" "$err"
run --monitor --from title.mid --speed 100 --capture got.mid -f
expect_eq "existing capture with -f: status" "0" "$status"

# A signal during a capture: SIGTERM ends the run with 0 and a whole file;
# after SIGKILL every message written is there.
for signal in TERM KILL; do
  rm -f sig.mid
  "$E2E_BINARY" --monitor --from slow.mid --capture sig.mid </dev/null >sig.out 2>sig.err &
  pid=$!
  for _ in $(seq 100); do grep -q FIRST sig.out 2>/dev/null && break; sleep 0.05; done
  grep -q FIRST sig.out || fail "SIG$signal: the first message was not logged"
  kill -s "$signal" "$pid"
  status=0
  wait "$pid" || status=$?
  if [[ $signal == TERM ]]; then
    expect_eq "SIGTERM: status" "0" "$status"
    expect_eq "SIGTERM: the capture" "type 0 tracks 1 ticks_per_beat 500
tick 0 set_tempo
tick 0 F0 41 10 16 12 20 00 00 46 49 52 53 54 58 F7
tick 0 end_of_track" "$(dump sig.mid)"
  else
    expect_eq "SIGKILL: status" "137" "$status"
    run --show sig.mid
    grep -q "F0 41 10 16 12 20 00 00 46 49 52 53 54 58 F7" out || fail "SIGKILL: --show lacks the message: $(cat out)"
    grep -q "1 message, valid" out || fail "SIGKILL: --show: $(cat out)"
  fi
done

# On a terminal: the full screen, in tmux. The title, then the program-change
# screen over it; Esc then Y quits with status 0 and the capture is whole.
start_app -- --monitor --from "$E2E_DIR/title.mid" --unit-generation old --capture "$E2E_DIR/screen.syx"
wait_for_text "MT-32, first generation (1.0x)"
wait_for_text "Part 1 Program 5"
wait_for_text "title.mid has ended; Esc quits"
wait_for_row 4 "  12345678R VOL:---"
wait_for_text '  MT-32 display text "LATE": valid; not shown'
wait_for_row 23 "ch1 0     ch2 2     ch3 0     ch4 0     ch5 0     ch6 0     ch7 0     ch8 0"
quit_app "the monitor's screen"
expect_eq "screen: the capture" "$(xxd -p got.syx)" "$(xxd -p screen.syx)"

# --log on a terminal: the lines, not the screen.
start_app -- --monitor --from "$E2E_DIR/title.mid" --speed 100 --log
wait_for_text "GS reset"
wait_for_exit
expect_eq "--log on a terminal: status" "0" "$(app_status)"

# Usage errors (2) and a monitor with nothing to listen to (1): no JACK
# server runs under this name.
export JACK_DEFAULT_SERVER=glowpad-e2e-none-$$
while IFS='|' read -r want args message; do
  read -ra words <<<"$args"
  run "${words[@]}"
  expect_eq "$args: status" "$want" "$status"
  expect_eq "$args: the line" "$message" "$err"
done <<'CASES'
2|--from title.mid|glowpad: --from works with --monitor; add --monitor
2|--monitor --from title.mid -m HI|glowpad: -m does not go with --monitor, which takes --from, --unit-generation, --log, --capture, --speed, --thru, -i and -f
2|--monitor --from title.mid -i 10|glowpad: -i spaces the messages --thru forwards, and there is no --thru
2|--thru 128:0|glowpad: --thru works with --monitor; add --monitor
2|--monitor --from title.mid --speed 0|glowpad: --speed '0': a whole number of times faster, 1 to 1000
2|--monitor --from title.mid --unit-generation 3|glowpad: --unit-generation '3': old (MT-32 control ROM 1.0x) or new (2.0x and the CM-32L)
2|--monitor --from title.mid --speed 2 --speed 3|glowpad: --speed is given twice; give it once
2|--monitor --from title.mid -f|glowpad: -f replaces the file of --capture, and there is none
2|--monitor --from 128:0 --speed 2|glowpad: --speed plays a song faster; give --from SONG.MID
2|--monitor --from title.mid --from 128:0|glowpad: --from SONG.MID is watched alone, without other sources
1|--monitor|glowpad: no MIDI input to listen on: no ALSA sequencer on this machine; no JACK server is running
1|--monitor --from 128:0|glowpad: --from 128:0: no ALSA sequencer on this machine
1|--monitor --from 128:0 --from jack:a --from jack:b|glowpad: --from jack:a, jack:b: the JACK input connects one source
1|--monitor --from missing.mid|glowpad: missing.mid: No such file or directory
CASES
pass "monitor"
