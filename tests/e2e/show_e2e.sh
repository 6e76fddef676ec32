#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# --show through the real binary: the verdict and exit status for crafted
# .syx and .mid files and standard input, files read by what they hold,
# faults on standard error, the program's own files read back as valid, a
# large file read in bounded memory, a MIDI file read no further than its
# first fault, and standard output that fails or goes away.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init show "${1:-}"
cd "$E2E_DIR"

# Runs the binary with ARGS, standard output to the file out; sets status and err.
run() { run_binary "$@"; }

hello='\xf0\x41\x10\x16\x12\x20\x00\x00\x48\x45\x4c\x4c\x4f\x6c\xf7'
hi='\xf0\x41\x10\x16\x12\x20\x00\x00\x48\x49\x4f\xf7'
midi_header='MThd\x00\x00\x00\x06\x00\x00\x00\x01\x00\x60'
# file | its bytes (printf) | status | a line the report must have | its last line | standard error
cases=(
  "good.syx|$hello|0|    checksum   ok|good.syx: 1 message, valid"
  "bad.syx|\xf0\x41\x10\x16\x12\x20\x00\x00\x48\x45\x4c\x4c\x4f\x6d\xf7|1|    checksum   bad (expected 6C)|bad.syx: 1 message, not valid|glowpad: bad.syx: 1 of 1 message invalid"
  "truncated.syx|\xf0\x41\x10\x16\x12\x20\x00\x00\x48\x45|1|    problem    missing F7: the file ends first|truncated.syx: 1 message, not valid|glowpad: truncated.syx: 1 of 1 message invalid"
  "no-f7.syx|\xf0\x41\x10\x16\x12\x20\x00\x00\x48\x49\x4f$hello|1|    problem    missing F7: the F0 at byte 11 starts another message|no-f7.syx: 2 messages, 1 not valid|glowpad: no-f7.syx: 1 of 2 messages invalid"
  "junk.syx|${hello}xyz$hi|0|  junk at byte 15: 3 bytes: 78 79 7A|junk.syx: 2 messages, all valid; 3 bytes between messages ignored"
  "high-byte.syx|\xf0\x41\x10\x16\x12\x20\x00\x00\x48\xc5\x4c\xf7|1|    problem    missing F7: the status byte C5h at byte 9 ends it (data bytes are 00 to 7F)|high-byte.syx: 1 message, not valid; 3 bytes between messages ignored|glowpad: high-byte.syx: 1 of 1 message invalid"
  "empty.syx||1|empty.syx|empty.syx: no System Exclusive message"
  "running-status.mid|${midi_header}MTrk\x00\x00\x00\x21\x00\xff\x03\x01T\x00\x90\x3c\x40\x10\x3c\x00\x00\xf0\x0e${hello:4}\x00\xff\x2f\x00|0|  message 1 at 0.083 s (track 1, tick 16): 15 bytes, valid|running-status.mid: 1 message, valid"
  "escape.MID|${midi_header}MTrk\x00\x00\x00\x16\x00\xf7\x0f$hello\x00\xff\x2f\x00|0|  message 1 at 0.000 s (track 1, tick 0): 15 bytes, valid|escape.MID: 1 message, valid"
  "cut.mid|${midi_header}MTrk\x00\x00\x00\x40\x00\xf0\x0e${hello:4}|1|  message 1 at 0.000 s (track 1, tick 0): 15 bytes, valid|cut.mid: 1 message, valid; the rest cannot be read|glowpad: cut.mid: the file ends inside track 1"
  "song.kar|${midi_header}MTrk\x00\x00\x00\x16\x00\xf7\x0f$hello\x00\xff\x2f\x00|0|  message 1 at 0.000 s (track 1, tick 0): 15 bytes, valid|song.kar: 1 message, valid"
  "song|${midi_header}MTrk\x00\x00\x00\x16\x00\xf7\x0f$hello\x00\xff\x2f\x00|0|    device ID  10h (unit 17)|song: 1 message, valid"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name content expected_status line last expected_err <<<"$entry"
  printf "$content" >"$name"
  run --show "$name"
  expect_eq "$name: status" "$expected_status" "$status"
  grep -qxF -- "$line" out || fail "$name: no line '$line' in:"$'\n'"$(cat out)"
  expect_eq "$name: the last line" "$last" "$(tail -n 1 out)"
  expect_eq "$name: standard error" "$expected_err" "$err"
done

# A file that is not what its name says: nothing on standard output, the
# fault on standard error.
printf "$hello" >raw.mid
run --show raw.mid good.syx
expect_eq "raw SysEx named .mid: status" "1" "$status"
expect_eq "raw SysEx named .mid: the fault" 'glowpad: raw.mid: not a Standard MIDI File: it does not start with "MThd"' "$err"
expect_eq "raw SysEx named .mid: only the other file reported" "good.syx" "$(head -n 1 out)"

# A MIDI file is read no further than its first fault: a sparse 2 GiB file
# and an endless one end at once.
truncate -s 2G sparse.mid
ln -s /dev/zero zero.mid
for name in sparse.mid zero.mid; do
  status=0
  timeout 10 "$E2E_BINARY" --show "$name" </dev/null >out 2>err || status=$?
  expect_eq "$name: status" "1" "$status"
  expect_eq "$name: the fault" "glowpad: $name: not a Standard MIDI File: it does not start with \"MThd\"" "$(cat err)"
done
rm -f sparse.mid zero.mid

# - is standard input, named so in the report.
status=0
"$E2E_BINARY" --show - good.syx <bad.syx >out 2>err || status=$?
expect_eq "--show -: status" "1" "$status"
expect_eq "--show -: standard input reported first" "standard input" "$(head -n 1 out)"
grep -qxF "standard input: 1 message, not valid" out || fail "--show -: no summary for standard input in:"$'\n'"$(cat out)"
expect_eq "--show -: the file after it" "good.syx: 1 message, valid" "$(tail -n 1 out)"

run --show good.syx junk.syx
expect_eq "two valid files: status" "0" "$status"
run --show good.syx bad.syx junk.syx
expect_eq "one file not valid: status" "1" "$status"
expect_eq "one file not valid: named on standard error" "glowpad: bad.syx: 1 of 1 message invalid" "$err"
expect_eq "every file reported, one after the other" "good.syx: 1 message, valid
bad.syx: 1 message, not valid
junk.syx: 2 messages, all valid; 3 bytes between messages ignored" "$(grep '^[a-z.]*: ' out)"

mkdir folder
run --show folder good.syx missing.syx
expect_eq "unreadable files: status" "1" "$status"
expect_eq "unreadable files: one error line each" "glowpad: cannot read folder: Is a directory
glowpad: cannot read missing.syx: No such file or directory" "$err"
expect_eq "unreadable files: the readable one is reported alone" "good.syx" "$(head -n 1 out)"
expect_eq "unreadable files: nothing else on standard output" "good.syx: 1 message, valid" "$(tail -n 1 out)"

# The program's own files read back as valid.
"$E2E_BINARY" -m HELLO -m '' -m 'A\~' -o own.syx 2>/dev/null
"$E2E_BINARY" -m HELLO --pad -m HI --device-id 0x11 -o own.mid
printf "${midi_header}MTrk\x00\x00\x00\x08\x00\x90\x3c\x40\x00\xff\x2f\x00" >song.mid
"$E2E_BINARY" -m HELLO -m HI --into song.mid -o titled.mid
for file in own.syx own.mid titled.mid; do
  run --show "$file"
  expect_eq "$file: status" "0" "$status"
  [[ $(grep -c '^    checksum   ok$' out) == "$(grep -c '^  message' out)" ]] || fail "$file: not every checksum ok"
done
run --show own.syx
expect_eq "own.syx: the summary" "own.syx: 3 messages, all valid" "$(tail -n 1 out)"
expect_eq "own.syx: the display as the unit shows it" "               |A¥→                 |" "$(grep -F '|A' out)"

# A file of any size in bounded memory: 160 MB of junk.
truncate -s 160M large.syx
peak=$(python3 -c 'import resource, subprocess, sys
subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL)
print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss // 1024)' "$E2E_BINARY" --show large.syx)
((peak < 64)) || fail "--show of 160 MB took $peak MB"
pass "--show of 160 MB in $peak MB"
rm -f large.syx

# Standard output that fails, and one whose reader went away.
status=0
"$E2E_BINARY" --show good.syx </dev/null >/dev/full 2>err || status=$?
expect_eq "standard output full: status" "1" "$status"
expect_eq "standard output full: one line" "glowpad: cannot write to standard output: No space left on device" "$(cat err)"
for ((i = 0; i < 3000; i++)); do printf "$hello"; done >many.syx
first=$("$E2E_BINARY" --show many.syx 2>err | head -n 1; echo "status ${PIPESTATUS[0]}")
expect_eq "a reader that went away: the first line, then status 1" "many.syx
status 1" "$first"
expect_eq "a reader that went away: nothing on standard error" "" "$(cat err)"

# Usage.
run --show
expect_eq "--show without files: status" "2" "$status"
expect_eq "--show without files: the line" "glowpad: --show needs the names of the files to read" "$err"
run --show good.syx -m HI
expect_eq "--show with -m: status" "2" "$status"
expect_eq "--show with -m: the line" \
  "glowpad: -m does not go with --show: --show reads the messages in files, -m makes new ones" "$err"

# Names that hold control characters are printed escaped, never raw: a file
# shown, a file that cannot be read, a file that cannot be written, a port.
title=$'\e]0;TITLE\a\e[2J.syx'
printf "$hello" >"$title"
run --show "$title" $'\e[2Jmissing.syx'
expect_eq "a name with escapes: the heading" '\e]0;TITLE\a\e[2J.syx' "$(head -n 1 out)"
expect_eq "a name with escapes: the error" 'glowpad: cannot read \e[2Jmissing.syx: No such file or directory' "$err"
run -m HI -o $'no\tdir/\e[2J.syx'
expect_eq "a name with escapes: the save's error" 'glowpad: cannot write no\tdir/\e[2J.syx: No such file or directory' "$err"
run -m HI -p $'\e[2J\x7f'
if LC_ALL=C grep -q $'[\x01-\x08\x0b-\x1f\x7f]' out err; then fail "a control character reached the terminal"; fi
pass "a name with escapes: no control character printed ($err)"
rm -f "$title"
