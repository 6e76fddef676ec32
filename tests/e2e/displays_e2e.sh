#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The messages besides one model's texts, through the real binary: several
# models at once (-x, -o, -o -, --into read back with mido), resets and 7Dh
# synth commands as literal bytes, empty SC-55 and XG texts refused, the
# checksum-00h warning, the XG picture and a PNG given as a picture, hex text
# read by --show and --send, and the line on replaced titles only once the
# song is written.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init displays "${1:-}"
tests_dir=$(cd "$(dirname "$0")/.." && pwd)
cd "$E2E_DIR"
export JACK_DEFAULT_SERVER=glowpad-none-$$

# Runs the binary with ARGS; sets status, out and err.
run() {
  run_binary "$@"
  out=$(tr -d '\0' <out)  # the bytes of -o - are read with hex_of
}
expect_run() {  # WHAT STATUS OUT ERR
  expect_eq "$1: status" "$2" "$status"
  expect_eq "$1: standard output" "$3" "$out"
  expect_eq "$1: standard error" "$4" "$err"
}

blanks() { printf ' 20%.0s' $(seq "$1"); }
# Literal bytes: what | arguments (shell words) | the lines of -x
cases=(
  "reset mt32|--reset mt32|F0 41 10 16 12 7F 00 00 00 01 F7"
  "reset gs|--reset gs|F0 41 10 42 12 40 00 7F 00 41 F7"
  "reset gm|--reset GM|F0 7E 7F 09 01 F7"
  "reset gm2|--reset gm2|F0 7E 7F 09 03 F7"
  "reset xg|--reset xg|F0 43 10 4C 00 00 7E 00 F7"
  "resets with a device ID|--device-id 2 --reset mt32 --reset gs --reset gm --reset xg|F0 41 02 16 12 7F 00 00 00 01 F7
F0 41 02 42 12 40 00 7F 00 41 F7
F0 7E 7F 09 01 F7
F0 43 12 4C 00 00 7E 00 F7"
  "reboot|--synth-command reboot|F0 7D 00 F7"
  "romset old|--synth-command romset=old|F0 7D 01 00 F7"
  "romset new|--synth-command romset=new|F0 7D 01 01 F7"
  "romset cm32l|--synth-command romset=CM32L|F0 7D 01 02 F7"
  "soundfont 0|--synth-command soundfont=0|F0 7D 02 00 F7"
  "soundfont 127|--synth-command soundfont=127|F0 7D 02 7F F7"
  "synth mt32|--synth-command synth=mt32|F0 7D 03 00 F7"
  "synth soundfont|--synth-command synth=soundfont|F0 7D 03 01 F7"
  "reversed stereo off|--synth-command reversed-stereo=off|F0 7D 04 00 F7"
  "reversed stereo on|--synth-command reversed-stereo=on|F0 7D 04 01 F7"
  "resets and commands first, in order|-m HI --synth-command reboot --reset gs|F0 7D 00 F7
F0 41 10 42 12 40 00 7F 00 41 F7
F0 41 10 16 12 20 00 00 48 49 4F F7"
  "every text for every model in turn|--model mt32,SC-55,XG -m HI -m YO|F0 41 10 16 12 20 00 00 48 49 4F F7
F0 41 10 45 12 10 00 00 48 49 5F F7
F0 43 10 4C 06 00 00 48 49 F7
F0 41 10 16 12 20 00 00 59 4F 38 F7
F0 41 10 45 12 10 00 00 59 4F 48 F7
F0 43 10 4C 06 00 00 59 4F F7"
  "the models' own device bytes|--model xg,mt32 --device-id 3 -m A|F0 43 13 4C 06 00 00 41 F7
F0 41 03 16 12 20 00 00 41 1F F7"
  "sc55 text as typed|--model sc55 -m HELLO|F0 41 10 45 12 10 00 00 48 45 4C 4C 4F 7C F7"
  "sc55 --pad to 32|--model sc55 --pad -m HI|F0 41 10 45 12 10 00 00 48 49$(blanks 30) 1F F7"
  "an empty xg text padded|--model xg --pad -m ''|F0 43 10 4C 06 00 00$(blanks 32) F7"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r what arguments expected <<<"${entry%%$'\n'*}"
  expected=${entry#"$what|$arguments|"}
  eval "run -x $arguments"
  expect_run "$what" 0 "$expected" ""
done

# The same bytes in a file, and on standard output.
run --model mt32,sc55 --reset gs -m HI -o both.syx
expect_eq "-o: the messages one after the other" \
  "f0 41 10 42 12 40 00 7f 00 41 f7 f0 41 10 16 12 20 00 00 48 49 4f f7 f0 41 10 45 12 10 00 00 48 49 5f f7" \
  "$(hex_of both.syx)"
run --model mt32,sc55 --reset gs -m HI -o -
expect_eq "-o -: the same bytes" "$(hex_of both.syx)" "$(hex_of out)"

# What cannot be made: one line, status 2, nothing written.
cases=(
  "an empty sc55 text|--model sc55 -m ''|glowpad: message 1: an empty sc55 text has no data and receivers refuse it; give a text, or --pad to send blanks"
  "an empty xg text among models|--model mt32,xg -m A -m ''|glowpad: message 2: an empty xg text has no data and receivers refuse it; give a text, or --pad to send blanks"
  "an unknown model|--model sc88 -m A|glowpad: --model 'sc88': the models are mt32, sc55 and xg"
  "a model twice|--model xg,XG -m A|glowpad: --model 'xg,XG': give the models apart by commas, each once: mt32, sc55 and xg"
  "several models for the full screen|--model mt32,sc55|glowpad: --model with several models is for -m and --picture; the full screen takes one of them"
  "an unknown reset|--reset gs1|glowpad: --reset 'gs1': the resets are mt32, gs, gm, gm2 or xg"
  "a SoundFont out of range|--synth-command soundfont=128|glowpad: --synth-command \"soundfont=128\": a SoundFont number is 0 to 127"
  "a picture for the MT-32|--model mt32 --picture x.txt|glowpad: --picture makes the dot picture of sc55 and xg; add --model sc55 or --model xg"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r what arguments line <<<"$entry"
  eval "run $arguments -o refused.syx"
  expect_run "$what" 2 "" "$line"
  [[ ! -e refused.syx ]] || fail "$what: refused.syx was written"
done
printf 'ONE\n\nTWO\n' >lines.txt
status=0
"$E2E_BINARY" --model sc55 -m - -o refused.syx <lines.txt >out 2>err || status=$?
expect_eq "-m - with an empty sc55 line: status" 1 "$status"
expect_eq "-m - with an empty sc55 line: one line" \
  "glowpad: standard input, line 2: an empty sc55 text has no data and receivers refuse it; give a text, or --pad to send blanks" \
  "$(cat err)"

# A checksum of 00h: said once, the bytes as they are.
run -x --model sc55 -m HELLK -m HELLK
expect_run "a checksum of 00h" 0 "F0 41 10 45 12 10 00 00 48 45 4C 4C 4B 00 F7
F0 41 10 45 12 10 00 00 48 45 4C 4C 4B 00 F7" \
  "glowpad: warning: some receivers refuse a checksum of 00h; add or change a character"

# The XG picture: one dot in each corner, bit 6 the leftmost.
{
  echo "#..............#"
  for _ in {1..14}; do echo "................"; done
  echo "#..............#"
} >corners.txt
zeros() { printf ' 00%.0s' $(seq "$1"); }
run -x --model xg --picture corners.txt
expect_run "the XG picture" 0 "F0 43 10 4C 07 00 00 40$(zeros 14) 40$(zeros 16) 20$(zeros 14) 20 F7" ""
run -x --picture corners.txt
expect_eq "--picture without --model: the SC-55's" "F0 41 10 45 12 10 01 00 10" "${out:0:26}"
run -x --model xg,mt32,sc55 --reset gs -m HI --picture corners.txt
expect_eq "--picture with three models: after the texts, one for each model that has one, in order" \
  "F0 41 10 42 12 40 00 7F
F0 43 10 4C 06 00 00 48
F0 41 10 16 12 20 00 00
F0 41 10 45 12 10 00 00
F0 43 10 4C 07 00 00 40
F0 41 10 45 12 10 01 00" "$(cut -c1-23 out)"
printf '\x89PNG\r\n\x1a\n\0\0\0\rIHDR' >photo.png
run -x --picture photo.png
expect_eq "a PNG as the picture: status" 2 "$status"
expect_eq "a PNG as the picture: one line" 1 "$(wc -l <err)"
[[ $err == *"make a 16 x 16 PBM of it"*"convert x.png -resize"* ]] ||
  fail "a PNG as the picture: no hint of how to make a PBM: $err"
pass "a PNG as the picture: how to make a PBM of it"

# Hex text: -x read back by --show gives the same bytes; a stray character
# is one line naming its line and column.
"$E2E_BINARY" -x --reset gs -m HELLO --model sc55 >typed.txt
run --show typed.txt
expect_eq "--show of -x output: status" 0 "$status"
expect_eq "--show of -x output: the bytes" "    bytes      F0 41 10 42 12 40 00 7F 00 41 F7
    bytes      F0 41 10 45 12 10 00 00 48 45 4C 4C 4F 7C F7" "$(grep '^    bytes' out)"
printf '# pasted\n0xF0, 0x41, 0x10, 0x16,\n0x12 20 00 00 48 49 4F F7\n' >pasted.txt
status=0
"$E2E_BINARY" --show - <pasted.txt >out 2>err || status=$?
expect_eq "--show - of pasted hex text" "0 |    bytes      F0 41 10 16 12 20 00 00 48 49 4F F7" \
  "$status |$(grep '^    bytes' out)"
# Known as hex text also when the first piece read is only a comment, or
# a byte and a half; and read whole past its first piece.
status=0
{ printf '# a comment first\nF0 4'; sleep 0.3; printf '1 10 16 12 20 00 00 48 49 4F F7\n'; } |
  "$E2E_BINARY" --show - >out 2>err || status=$?
expect_eq "--show - of hex text in pieces" "0 standard input: 1 message, valid" "$status $(tail -1 out)"
for i in $(seq 2000); do printf -- '-m\0M%d\0' "$i"; done | xargs -0 "$E2E_BINARY" -x >many.txt 2>/dev/null
(($(stat -c %s many.txt) > 65536)) || fail "many.txt is too small to come in several pieces"
run --show many.txt
expect_eq "--show of 2000 messages as hex text" "0 many.txt: 2000 messages, all valid" "$status $(tail -1 out)"
printf 'F0 41 10 16\n12 2G 00\n' >stray.txt
run --show stray.txt
expect_eq "--show of a stray character: status" 1 "$status"
expect_eq "--show of a stray character: one line" "glowpad: stray.txt: line 2, column 5: 'G' is not a hexadecimal digit" "$err"
run --send stray.txt -p 128:0
expect_run "--send of a stray character" 1 "" \
  "glowpad: stray.txt: line 2, column 5: 'G' is not a hexadecimal digit; nothing sent"

# Songs: each model's title in one song, read back with mido.
find_mido_python
"$python" "$tests_dir/e2e/songs.py" make song.mid
mt32_title="F0 41 10 16 12 20 00 00 54 49 54 4C 45 5E F7"
sc55_title="F0 41 10 45 12 10 00 00 54 49 54 4C 45 6E F7"
xg_title="F0 43 10 4C 06 00 00 54 49 54 4C 45 F7"
# 600000 us a quarter of 480 ticks: 40 ms is 32 ticks.
run --model mt32,sc55 -m TITLE --into song.mid -o two.mid
expect_eq "--into with two models: status" 0 "$status"
expect_eq "--into with two models: both titles" "tick 0 $mt32_title
tick 32 $sc55_title" "$("$python" "$tests_dir/e2e/songs.py" compare song.mid two.mid)"
run --model mt32,sc55,xg -m TITLE --into song.mid -o three.mid
expect_eq "--into with three models: the three titles" "tick 0 $mt32_title
tick 32 $sc55_title
tick 64 $xg_title" "$("$python" "$tests_dir/e2e/songs.py" compare song.mid three.mid)"
expect_eq "--into with three models: 40 ms apart as mido plays the song" "play 0.0000 s
play 0.0400 s
play 0.0800 s" "$("$python" "$tests_dir/support/mido_dump.py" three.mid | grep '^play' | cut -d' ' -f1-3)"

# A title again for one model: that model's is replaced at the song's start
# (before its first note, here 480 ticks in), the others stay.
"$python" "$tests_dir/e2e/songs.py" make late.mid 480
"$E2E_BINARY" --model mt32,sc55,xg -m TITLE --into late.mid -o late3.mid
run --model SC-55 -m NEW --into late3.mid -o retitled.mid
expect_eq "--into for sc55 again: the line" "glowpad: replaced 1 display message at the start of late3.mid" "$err"
expect_eq "--into for sc55 again: the other models' titles kept" "tick 0 $mt32_title
tick 64 $xg_title
tick 64 F0 41 10 45 12 10 00 00 4E 45 57 06 F7" "$("$python" "$tests_dir/e2e/songs.py" compare late.mid retitled.mid)"

# A reset goes first, at tick 0, and a reset the song has already is not
# sent twice.
gs_reset="F0 41 10 42 12 40 00 7F 00 41 F7"
run --reset gs -m A --into late.mid -o reset1.mid
expect_eq "--reset into a song" "tick 0 $gs_reset
tick 32 F0 41 10 16 12 20 00 00 41 1F F7" "$("$python" "$tests_dir/e2e/songs.py" compare late.mid reset1.mid)"
run --reset gs -m B --into reset1.mid -o reset2.mid
"$python" "$tests_dir/e2e/songs.py" compare late.mid reset2.mid >compared || true
expect_eq "--reset into a song with that reset: first, once" "tick 0 $gs_reset|1" \
  "$(head -1 compared)|$(grep -c "$gs_reset" compared)"
expect_eq "--reset into a song with that reset: the new title only" "F0 41 10 16 12 20 00 00 42 1E F7" \
  "$(grep -F 'F0 41 10 16 12 20 00 00' compared | cut -d' ' -f3-)"

# Resets into a song that has one of them: the song's is kept where it is,
# the run's keep the order given around it.
gm_on="F0 7E 7F 09 01 F7"
b_title="F0 41 10 16 12 20 00 00 42 1E F7"
for order in "gs gm|$gs_reset|$gm_on" "gm gs|$gm_on|$gs_reset"; do
  IFS='|' read -r kinds first second <<<"$order"
  set -- $kinds
  run --reset "$1" --reset "$2" -m B --into reset1.mid -o "resets-$1-$2.mid"
  expect_eq "--reset $1 --reset $2 into a song with a GS reset" "tick 0 $first
tick 0 $second
tick 32 $b_title" "$("$python" "$tests_dir/e2e/songs.py" compare late.mid "resets-$1-$2.mid")"
done

# A song whose first note is at tick 0 has a run's later titles after that
# note: a later run replaces them all the same, and keeps a title of the
# song's body (here at tick 1920, 1.2 s in).
body_title="F0 41 10 45 12 10 00 00 42 4F 44 59 42 F7"
"$python" "$tests_dir/e2e/songs.py" titled body.mid 1920 "$body_title"
"$E2E_BINARY" --model mt32,sc55,xg -m TITLE --into body.mid -o once3.mid
run --model mt32,sc55,xg -m TWO --into once3.mid -o twice3.mid
expect_eq "--into twice for three models at a first note at tick 0: the line" \
  "glowpad: replaced 3 display messages at the start of once3.mid" "$err"
expect_eq "--into twice for three models at a first note at tick 0: the new titles only" \
  "tick 0 F0 41 10 16 12 20 00 00 54 57 4F 66 F7
tick 32 F0 41 10 45 12 10 00 00 54 57 4F 76 F7
tick 64 F0 43 10 4C 06 00 00 54 57 4F F7
tick 1920 $body_title" "$("$python" "$tests_dir/e2e/songs.py" compare song.mid twice3.mid)"

# The line on replaced titles only when the new song got there.
"$E2E_BINARY" -m OLD --into song.mid -o once.mid 2>/dev/null
: >taken.mid
run -m NEW --into once.mid -o taken.mid
expect_run "--into onto an existing file" 1 "" "glowpad: taken.mid exists; add -f to replace it"
status=0
"$E2E_BINARY" -m NEW --into once.mid -o - >/dev/full 2>err || status=$?
expect_eq "--into -o - onto a full disk" "1 glowpad: cannot write to standard output: No space left on device" \
  "$status $(cat err)"
run -m NEW --into once.mid -o new.mid
expect_run "--into a titled song" 0 "" "glowpad: replaced 1 display message at the start of once.mid"
