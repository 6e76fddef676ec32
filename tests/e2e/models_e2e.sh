#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# --model and --picture through the real binary: the full screen with
# --model sc55 (the view, row 24, the file of the text as typed), XG's device
# number, a picture for the MT-32, and picture files that are refused with one
# line naming the place, status 2 and nothing written.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init models "${1:-}"

blanks() { printf ' 20%.0s' $(seq "$1"); }

start_app -- --model sc55
wait_for_cursor 12 28
expect_eq "row 24 names the model" "Model: sc55" "$(row 24)"
send_text "HELLO"
send Enter
wait_for_row 14 "      The SYSX message is:"
expect_rows "the GS message of the text as typed" 16 17 \
  "      F0 41 10 45 12 10 00 00 48 45 4C 4C 4F 7C F7
"
expect_eq "the field stays 20 wide" "         your message - -> HELLO                 Press ESC to quit" "$(row 12)"
wait_for_cursor 20 28
send_text "gs"
send Enter
wait_for_row 23 "Your message is saved in the file GS.SYX"
expect_eq "GS.SYX holds the 15 bytes the view shows" \
  "f0 41 10 45 12 10 00 00 48 45 4c 4c 4f 7c f7" "$(hex_of "$E2E_RUN_DIR/GS.SYX")"
expect_eq "row 24 after the save" "Model: sc55" "$(row 24)"
send x
wait_for_cursor 12 28
quit_app "status"

cd "$E2E_DIR"
# Runs the binary with ARGS; sets status, out and err.
run() {
  run_binary "$@"
  out=$(cat out)
}

run --model xg --device-id 3 -x -m HI -m "2 lines of 16 letters, all 32!!"
expect_eq "xg: status" "0" "$status"
expect_eq "xg: device number 3 and 31 letters" "F0 43 13 4C 06 00 00 48 49 F7
F0 43 13 4C 06 00 00 32 20 6C 69 6E 65 73 20 6F 66 20 31 36 20 6C 65 74 74 65 72 73 2C 20 61 6C 6C 20 33 32 21 21 F7" "$out"

row16=$(printf '%.0s.' {1..16})
{ echo "################"; for _ in {1..15}; do echo "$row16"; done; } >top.txt
{ for _ in {1..15}; do echo "$row16"; done; echo "#######o########"; } >letter.txt
{ for _ in {1..15}; do echo "$row16"; done; } >short.txt
printf 'P5\n16 16\n255\n' >grey.pgm
printf 'P1\n16 8\n' >wide.pbm
# file | the line on standard error
cases=(
  "letter.txt|glowpad: letter.txt: line 16, column 8: 'o' is not a dot; a dot is # X * @ (on) or . - space (off)"
  "short.txt|glowpad: short.txt: line 16, column 1: the file ends after 15 lines; a picture has 16"
  "grey.pgm|glowpad: grey.pgm: line 1, column 1: P5 is not a PBM picture of dots (P1 or P4); pamthreshold | pamtopnm makes one"
  "wide.pbm|glowpad: wide.pbm: line 2, column 4: the picture is 8 dots high; it must be 16 x 16"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name line <<<"$entry"
  run --model sc55 -m TITLE --picture "$name" -o out.syx
  expect_eq "$name: status" "2" "$status"
  expect_eq "$name: one line" "$line" "$err"
  [[ ! -e out.syx ]] || fail "$name: out.syx was written"
done
run --model sc55 --picture missing.txt -x
expect_eq "a missing file: status" "1" "$status"
expect_eq "a missing file: one line" "glowpad: cannot read missing.txt: No such file or directory" "$err"
truncate -s 2M big.txt
run --model sc55 --picture big.txt -x
expect_eq "a file larger than any picture: status" "2" "$status"
expect_eq "a file larger than any picture: one line" \
  "glowpad: big.txt is larger than 1 MiB, too large for a 16 x 16 picture" "$err"
run --model mt32 --picture top.txt -x
expect_eq "--picture for the MT-32: status" "2" "$status"
expect_eq "--picture for the MT-32: one line" \
  "glowpad: --picture makes the dot picture of sc55 and xg; add --model sc55 or --model xg" "$err"

# Each model's own files read back as valid, with what the unit shows.
"$E2E_BINARY" --model sc55 -m "GS TEXT" --picture top.txt -o gs.mid
"$E2E_BINARY" --model xg --pad -m "XG LETTERS" -o xg.syx
run --show gs.mid xg.syx
expect_eq "--show of the other models: status" "0" "$status"
expect_eq "--show of the other models: what they show" "    address    10 00 00 (display text)
               |GS TEXT                         |
    address    10 01 00 (dot picture)
               |▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀|
    address    06 00 00 (display letters)
               |XG LETTERS      |" \
  "$(grep -E '^    address|^               \|[^ ]' out)"
expect_eq "--show of the other models: the summaries" "gs.mid: 2 messages, all valid
xg.syx: 1 message, valid" "$(grep -E '^[a-z]+[.][a-z]+: ' out)"
