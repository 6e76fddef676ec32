#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# -m through the real binary: texts to literal bytes in raw files, on
# standard output and in hexadecimal; existing files refused or replaced;
# MIDI files and songs with messages added, read back with mido; errors as
# one line with status 1 (failures) or 2 (usage).
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init messages "${1:-}"
tests_dir=$(cd "$(dirname "$0")/.." && pwd)
cd "$E2E_DIR"
# No JACK server of anyone else's is reached by the port tests.
export JACK_DEFAULT_SERVER=glowpad-none-$$

# Runs the binary with ARGS, standard output to the file out; sets status and err.
run() { run_binary "$@"; }
expect_failure() {  # WHAT STATUS LINE
  expect_eq "$1: status" "$2" "$status"
  expect_eq "$1: one line on standard error" "$3" "$err"
  expect_eq "$1: nothing on standard output" "0" "$(stat -c %s out)"
}

spaces15="20 20 20 20 20 20 20 20 20 20 20 20 20 20 20"
hello="f0 41 10 16 12 20 00 00 48 45 4c 4c 4f 6c f7"
hi="f0 41 10 16 12 20 00 00 48 49 4f f7"
empty="f0 41 10 16 12 20 00 00 60 f7"
# what | arguments (shell words) | the bytes
cases=(
  "HELLO|-m HELLO|$hello"
  "checksum 00|-m '\`'|f0 41 10 16 12 20 00 00 60 00 f7"
  "checksum 7F|-m a|f0 41 10 16 12 20 00 00 61 7f f7"
  "empty message|-m ''|$empty"
  "trailing blanks dropped|-m 'HI   '|$hi"
  "leading blanks kept|-m ' HI'|f0 41 10 16 12 20 00 00 20 48 49 2f f7"
  "20 characters|-m ABCDEFGHIJKLMNOPQRST|f0 41 10 16 12 20 00 00 41 42 43 44 45 46 47 48 49 4a 4b 4c 4d 4e 4f 50 51 52 53 54 0e f7"
  "--pad|--pad -m HELLO|f0 41 10 16 12 20 00 00 48 45 4c 4c 4f $spaces15 0c f7"
  "--pad, empty message|-m '' --pad|f0 41 10 16 12 20 00 00 $spaces15 20 20 20 20 20 60 f7"
  "--pad, trailing blanks|--pad -m 'HELLO  '|f0 41 10 16 12 20 00 00 48 45 4c 4c 4f $spaces15 0c f7"
  "device ID 17|--device-id 17 -m HELLO|f0 41 11 16 12 20 00 00 48 45 4c 4c 4f 6c f7"
  "device ID 0x1F|--device-id 0x1F -m HELLO|f0 41 1f 16 12 20 00 00 48 45 4c 4c 4f 6c f7"
  "device ID 0|--device-id=0 -m HI|f0 41 00 16 12 20 00 00 48 49 4f f7"
  "several, in order|-m HI -m HELLO -m ''|$hi $hello $empty"
  "long options|--message HI --message=HELLO|$hi $hello"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r what words expected <<<"$entry"
  eval "arguments=($words)"
  rm -f x.syx
  run "${arguments[@]}" -o x.syx
  expect_eq "$what: status" "0" "$status"
  expect_eq "$what: -o x.syx" "$expected" "$(hex_of x.syx)"
  run "${arguments[@]}"
  expect_eq "$what: bytes to a file on standard output" "$expected" "$(hex_of out)"
  run "${arguments[@]}" -o -
  expect_eq "$what: -o -" "$expected" "$(hex_of out)"
  # A checksum of 00h is said to be refused by some receivers, an empty
  # message without --pad to be ignored by some units.
  warning=""
  if [[ " $expected " == *" 00 f7 "* ]]; then
    warning="glowpad: warning: some receivers refuse a checksum of 00h; add or change a character"
  fi
  if [[ " $words " == *" '' "* && $words != *--pad* ]]; then
    warning="glowpad: warning: units with control ROM 2.x ignore an empty message; --pad clears the display"
  fi
  expect_eq "$what: standard error" "$warning" "$err"
done

# -m -: one message a line from standard input, where the - stands; a line
# that is not a message names its number, and nothing is written.
printf 'HI\nHELLO  \n' | "$E2E_BINARY" -m '' --pad -m - -o lines.syx 2>err
expect_eq "-m -: the lines among the messages" \
  "$(printf '%s ' f0 41 10 16 12 20 00 00 $spaces15 20 20 20 20 20 60 f7 \
     f0 41 10 16 12 20 00 00 48 49 $spaces15 20 20 20 0f f7 \
     f0 41 10 16 12 20 00 00 48 45 4c 4c 4f $spaces15 0c f7 | sed 's/ $//')" "$(hex_of lines.syx)"
expect_eq "-m -: nothing on standard error" "" "$(cat err)"
status=0
printf 'OK\nTAB\there\n' | "$E2E_BINARY" -m - -o tab.syx >out 2>err || status=$?
expect_eq "-m -, a line that is no message: status" "1" "$status"
expect_eq "-m -, a line that is no message: the line named" \
  "glowpad: standard input, line 2, character 4 is a control character (code 9); use the characters from space to ~ (codes 32 to 126)" \
  "$(cat err)"
expect_eq "-m -, a line that is no message: nothing written" "no" "$([[ -e tab.syx ]] && echo yes || echo no)"

# An interval shorter than first-generation units take: said, and the run goes on.
run -i 20 -m A -m B -o short.mid
expect_eq "-i 20: status" "0" "$status"
expect_eq "-i 20: the warning" "glowpad: warning: first-generation units may lose messages closer than 40 ms" "$err"

# -x: each message in hexadecimal on a line of its own, as the view shows it.
run -x -m HI -m HELLO --pad
expect_eq "-x lines" "F0 41 10 16 12 20 00 00 48 49 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 0F F7
F0 41 10 16 12 20 00 00 48 45 4C 4C 4F 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 0C F7" "$(cat out)"
run --hex -m HELLO -o both.syx
expect_eq "-x with -o: the hexadecimal" "F0 41 10 16 12 20 00 00 48 45 4C 4C 4F 6C F7" "$(cat out)"
expect_eq "-x with -o: the file" "$hello" "$(hex_of both.syx)"

# Signs the display draws its own way: said once, the bytes as typed.
run -m 'A\B' -m '~\' -o signs.syx
expect_eq "signs: status" "0" "$status"
expect_eq "signs: one warning" \
  "glowpad: warning: the display shows a backslash as a yen sign and a tilde as a right arrow; the bytes are written as typed" "$err"
expect_eq "signs: the bytes" "f0 41 10 16 12 20 00 00 41 5c 42 01 f7 f0 41 10 16 12 20 00 00 7e 5c 06 f7" "$(hex_of signs.syx)"

# An existing file is replaced only with -f, and keeps its mode.
printf 'old bytes' >keep.syx
chmod 640 keep.syx
run -m HELLO -o keep.syx
expect_failure "existing file without -f" 1 "glowpad: keep.syx exists; add -f to replace it"
expect_eq "existing file without -f: untouched" "old bytes" "$(cat keep.syx)"
run -m HELLO -o keep.syx -f
expect_eq "-f: status" "0" "$status"
expect_eq "-f: the new bytes" "$hello" "$(hex_of keep.syx)"
expect_eq "-f: the mode kept" "640" "$(stat -c %a keep.syx)"
run --force -m HI --output keep.syx
expect_eq "--force: the new bytes" "$hi" "$(hex_of keep.syx)"
expect_eq "nothing left beside the file" "keep.syx" "$(ls -a | grep -i keep)"
ln -s keep.syx link.syx
run -m HELLO -o link.syx
expect_failure "existing link without -f" 1 "glowpad: link.syx exists; add -f to replace it"
mkdir folder
run -m HELLO -o folder -f
expect_failure "a directory" 1 "glowpad: folder is a directory; give -o the name of a file"
run -m HELLO -o missing/x.syx
expect_failure "a missing directory" 1 "glowpad: cannot write missing/x.syx: No such file or directory"
# Host paths as typed: no 8.3 rules, no upper case.
run -m HI -o 'a long name, with spaces.sysex'
expect_eq "any host name" "$hi" "$(hex_of 'a long name, with spaces.sysex')"

# MIDI files, for any case of .mid or .midi, read back with mido.
find_mido_python
run -m HELLO -m HI -m '' -o seq.mid
expect_eq "-o seq.mid: status" "0" "$status"
expect_eq "-o seq.mid: what mido reads" "type 0 tracks 1 ticks_per_beat 500
track 0 tick 0 meta set_tempo 500000
track 0 tick 0 F0 41 10 16 12 20 00 00 48 45 4C 4C 4F 6C F7
track 0 tick 40 F0 41 10 16 12 20 00 00 48 49 4F F7
track 0 tick 80 F0 41 10 16 12 20 00 00 60 F7
track 0 tick 80 meta end_of_track
play 0.0000 s F0 41 10 16 12 20 00 00 48 45 4C 4C 4F 6C F7
play 0.0400 s F0 41 10 16 12 20 00 00 48 49 4F F7
play 0.0800 s F0 41 10 16 12 20 00 00 60 F7" "$("$python" "$tests_dir/support/mido_dump.py" seq.mid)"
run -m HELLO -m HI -i 250 -o SLOW.MIDI
expect_eq "-o SLOW.MIDI -i 250: play times" "play 0.0000 s F0 41 10 16 12 20 00 00 48 45 4C 4C 4F 6C F7
play 0.2500 s F0 41 10 16 12 20 00 00 48 49 4F F7" "$("$python" "$tests_dir/support/mido_dump.py" SLOW.MIDI | grep '^play')"
run -m HELLO -o plain.midi.syx
expect_eq "a name that only has .mid inside it: raw bytes" "$hello" "$(hex_of plain.midi.syx)"

# --into: a format 1 song of three tracks made by mido; every other byte is kept.
"$python" "$tests_dir/e2e/songs.py" make song.mid
cp song.mid song.orig
run -m HELLO -m HI --pad --into song.mid -o titled.mid
expect_eq "--into: status" "0" "$status"
expect_eq "--into: the song itself untouched" "" "$(cmp song.mid song.orig)"
# 600000 us a quarter of 480 ticks: 40 ms is 32 ticks.
expect_eq "--into: only the messages added" "tick 0 F0 41 10 16 12 20 00 00 48 45 4C 4C 4F 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 0C F7
tick 32 F0 41 10 16 12 20 00 00 48 49 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 0F F7" \
  "$("$python" "$tests_dir/e2e/songs.py" compare song.mid titled.mid)"
expect_eq "--into: the messages 40 ms apart as mido plays the song" "play 0.0000 s
play 0.0400 s" "$("$python" "$tests_dir/support/mido_dump.py" titled.mid | grep '^play' | cut -d' ' -f1-3)"
run -m HELLO -i 1000 --into song.mid -o - 
"$python" "$tests_dir/e2e/songs.py" compare song.mid out >compared || fail "--into -o -: $(cat compared)"
pass "--into with -o -: the song on standard output"

# Titled again: the old title makes way, and standard error says so.
run --pad -m OLD --into song.mid -o once.mid
run -m AGAIN --into once.mid -o twice.mid
expect_eq "--into a titled song: status" "0" "$status"
expect_eq "--into a titled song: the lines" "glowpad: warning: some receivers refuse a checksum of 00h; add or change a character
glowpad: replaced 1 display message at the start of once.mid" "$err"
expect_eq "--into a titled song: one title left" "tick 0 F0 41 10 16 12 20 00 00 41 47 41 49 4E 00 F7" \
  "$("$python" "$tests_dir/e2e/songs.py" compare song.mid twice.mid 2>&1 | grep '^tick')"
# A song by what it holds, whatever its name; the result only under a MIDI name.
cp song.mid song.kar
run -m HI --into song.kar -o kar.mid
expect_eq "--into a song named .kar: status" "0" "$status"
run -m HI --into song.mid -o song.syx
expect_failure "--into with a raw SysEx name" 2 \
  "glowpad: --into writes a MIDI file: give -o a name that ends in .mid or .midi (or - for standard output)"
[[ ! -e song.syx ]] || fail "--into with a raw SysEx name: song.syx was written"

# -o onto what is no regular file is refused; /dev/stdout is standard output.
mkfifo pipe.syx
run -m HI -f -o pipe.syx
expect_failure "-o onto a FIFO" 1 "glowpad: pipe.syx is not a regular file; give -o the name of a file"
run -m HI -o /dev/stdout
expect_eq "-o /dev/stdout: the bytes on standard output" "$hi" "$(hex_of out)"

printf '\xf0\x41\xf7' >notsong.mid
run -m HI --into notsong.mid -o bad.mid
expect_failure "--into a file that is no song" 1 \
  "glowpad: cannot add the messages to notsong.mid: it cannot be read: not a Standard MIDI File: it is too short"
[[ ! -e bad.mid ]] || fail "--into a file that is no song: bad.mid was written"
run -m HI --into gone.mid -o bad.mid
expect_failure "--into a missing file" 1 "glowpad: cannot read gone.mid: No such file or directory"
truncate -s 65M huge.mid
run -m HI --into huge.mid -o bad.mid
expect_failure "--into a file too large for a song" 1 "glowpad: huge.mid is larger than 64 MiB, too large for a MIDI song"
rm -f huge.mid

# A port that cannot be opened: reported before anything is written.
run -m HI -o port.syx -p jack:synth
if [[ -e /dev/snd/seq ]]; then
  expect_failure "a port without its server" 1 "glowpad: no JACK server running"
else
  expect_failure "a port without its server" 1 "glowpad: no ALSA sequencer on this machine and no JACK server running; connect the MIDI device, load snd-virmidi (sudo modprobe snd-virmidi) or start a JACK server"
fi
[[ ! -e port.syx ]] || fail "a port without its server: port.syx was written"

# Standard output that cannot take the bytes.
status=0
"$E2E_BINARY" -m HELLO </dev/null >/dev/full 2>err || status=$?
expect_eq "standard output full: status" "1" "$status"
expect_eq "standard output full: one line" "glowpad: cannot write to standard output: No space left on device" "$(cat err)"

# A file-size limit is a failed write, not a death: the old file stays, no
# temporary file is left, each a line and status 1.
printf 'old' >limited.syx
for target in limited.syx limited.mid -; do
  status=0
  # Standard error to a pipe: a file would be over the limit too.
  err=$( (ulimit -f 0; exec "$E2E_BINARY" -m HELLO -f -o "$target" </dev/null 2>&1 >limited.out) ) ||
    status=$?
  what="file-size limit, -o $target"
  shown=$target; [[ $target == - ]] && shown="to standard output"
  expect_eq "$what: status" "1" "$status"
  expect_eq "$what: one line" "glowpad: cannot write $shown: File too large" "$err"
done
expect_eq "file-size limit: the old file kept" "old" "$(cat limited.syx)"
[[ ! -e limited.mid ]] || fail "file-size limit: limited.mid was made"
leftovers=$(find . -name '.limited*')
expect_eq "file-size limit: no temporary file left" "" "$leftovers"
rm -f limited.syx limited.out

# Usage errors: status 2, one line, nothing written.
run -m ABCDEFGHIJKLMNOPQRSTU -o usage.syx
expect_failure "21 characters" 2 "glowpad: message 1, character 21: the display has 20 characters; shorten the message"
run -o usage.syx
expect_failure "-o without -m" 2 "glowpad: -o works on messages; give one with -m TEXT"
run -m HI --into song.mid
expect_failure "--into without -o" 2 "glowpad: --into needs -o FILE for the song with the messages in it"
[[ ! -e usage.syx ]] || fail "a usage error wrote usage.syx"

# To a terminal, without -o, -p or -x: the hexadecimal.
start_app -- -m HELLO -m HI
wait_for_exit
expect_eq "to a terminal: status" "0" "$(app_status)"
expect_rows "to a terminal: one message a row" 1 3 "F0 41 10 16 12 20 00 00 48 45 4C 4C 4F 6C F7
F0 41 10 16 12 20 00 00 48 49 4F F7"
