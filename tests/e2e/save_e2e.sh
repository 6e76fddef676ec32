#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Saving in a real terminal: the file's bytes, the confirmation rows, the
# overwrite question answered N and Y, a bad name ending in the failure report,
# and the report going into redirected standard output.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init save "${1:-}"

hello_bytes="f0 41 10 16 12 20 00 00 48 45 4c 4c 4f 6c f7"
# Row 20 with TEXT in the name field (columns 28..47).
name_row() { printf '         file name - - - > %-20s  Press ESC to quit' "$1"; }

start_app
wait_for_cursor 12 28
send_text "HELLO"
send Enter
wait_for_row 14 "      The SYSX message is:"
expect_eq "hex view on row 16" "      F0 41 10 16 12 20 00 00 48 45 4C 4C 4F 6C F7" "$(row 16)"
wait_for_cursor 20 28
send_text "song"
send Enter
wait_for_row 23 "Your message is saved in the file SONG.SYX"
expect_eq "continue prompt on row 25" "Press a key to continue...." "$(row 25)"
expect_eq "SONG.SYX holds the 15 bytes" "$hello_bytes" "$(hex_of "$E2E_RUN_DIR/SONG.SYX")"
expect_eq "only SONG.SYX was written" "SONG.SYX" "$(cd "$E2E_RUN_DIR" && ls -A | grep -i syx)"

# The next pass offers the message and the name again.
send x
wait_for_row 25 ""
wait_for_cursor 12 28
send Enter
wait_for_row 20 "$(name_row song.SYX)"
wait_for_cursor 20 28
pass "name kept with .SYX"
send Enter
wait_for_row 25 "Overwrite existing file?"
printf 'old' >"$E2E_RUN_DIR/SONG.SYX"
send n
# Declined: rows 19..25 are cleared and the name is asked for again.
wait_for_row 20 "$(name_row song.SYX)"
wait_for_cursor 20 28
expect_eq "view still shown" "      F0 41 10 16 12 20 00 00 48 45 4C 4C 4F 6C F7" "$(row 16)"
expect_eq "question blanked" "" "$(row 25)"
expect_eq "old content kept after N" "old" "$(cat "$E2E_RUN_DIR/SONG.SYX")"
send Enter
wait_for_row 25 "Overwrite existing file?"
send Y
wait_for_row 23 "Your message is saved in the file SONG.SYX"
expect_eq "overwritten after Y" "$hello_bytes" "$(hex_of "$E2E_RUN_DIR/SONG.SYX")"
send x
wait_for_cursor 12 28
send Escape
wait_for_text "Do you want to quit?"
send y
wait_for_exit
expect_eq "exit status after saving and quitting" "0" "$(app_status)"

# A 9-character name ends the run at the probe with "Bad file name".
start_app
wait_for_cursor 12 28
send Enter
wait_for_cursor 20 28
send_text "ninechars"
send Enter
send_text "qq"  # typed ahead: emptied from the keyboard, does not end the run
wait_for_text "Hit any key to return to system"
sleep 0.3
if ! app_running; then fail "a key typed before the report ended the run"; fi
pass "type-ahead dropped"
# The report overwrites row 21 from column 1; the prompt's tail stays after it.
report=$(row 21)
case $report in
  "Bad file name in line 0 of module GLOWPAD  at address "[0-9A-F][0-9A-F][0-9A-F][0-9A-F]:[0-9A-F][0-9A-F][0-9A-F][0-9A-F]"edit message") pass "report on row 21" ;;
  *) fail "report on row 21: '$report'" ;;
esac
expect_eq "row 22 blank" "" "$(row 22)"
expect_eq "key prompt on row 23" "Hit any key to return to system" "$(row 23)"
send z
wait_for_exit
expect_eq "exit status after a failure" "1" "$(app_status)"
expect_eq "terminal modes restored after a failure" "$(stty_before)" "$(stty_after)"
expect_eq "no file written" "" "$(cd "$E2E_RUN_DIR" && ls -A | grep -i syx || true)"

# With standard output redirected the report goes into the file, not the screen.
start_app -r '>out.txt'
wait_for_cursor 12 28
send Enter
wait_for_cursor 20 28
send_text "nodir/x"
send Enter
wait_for_exit
expect_eq "exit status with redirected output" "1" "$(app_status)"
out=$(cat "$E2E_RUN_DIR/out.txt")
case $out in
  *"Path not found in line 0 of module GLOWPAD  at address "*) pass "report in out.txt" ;;
  *) fail "out.txt holds '$out'" ;;
esac
if capture | grep -q "Path not found"; then fail "report also on the screen"; fi
pass "screen keeps what it showed"
expect_eq "name field still shown" "$(name_row nodir/x)" "$(row 20)"
