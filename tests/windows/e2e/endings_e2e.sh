#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The other ways a run of glowpad.exe ends under wine: a failure report at
# the console, a failure report into redirected standard output, and a
# console control event (wine turns a typed Ctrl-C into one). Each leaves
# the last screen and the terminal as they were.
#   endings_e2e.sh PREFIX_FILE glowpad.exe
set -euo pipefail
source "$(dirname "$0")/wine_lib.sh"
wine_e2e_init endings "$1" "$2"

# A name too long for 8.3: the report below the field, then a key.
start_app
wait_for_cursor 12 28
send Enter
wait_for_cursor 20 28
send_text "abcdefghij"
send Enter
wait_for_text "Hit any key to return to system"
expect_eq "report on row 21" "Bad file name in line 0 of module GLOWPAD  at address 0E21:0134" "$(row 21 | cut -c1-63)"
expect_eq "key prompt on row 23" "Hit any key to return to system" "$(row 23)"
send_text "k"
wait_for_exit
expect_eq "exit status after the report" 1 "$(app_status)"
expect_eq "terminal modes after the report" "$(stty_before)" "$(stty_after)"
pass "failure report at the console"

# Standard output redirected: the report goes there, without the key prompt.
start_app -r '>out.txt'
wait_for_cursor 12 28
send Enter
wait_for_cursor 20 28
send_text "nodir/song"
send Enter
wait_for_exit
expect_eq "exit status, redirected" 1 "$(app_status)"
grep -q "Path not found in line 0 of module GLOWPAD  at address " "$E2E_RUN_DIR/out.txt" ||
  fail "no report in out.txt: $(cat -v "$E2E_RUN_DIR/out.txt")"
if grep -q "Hit any key" "$E2E_RUN_DIR/out.txt"; then fail "a key prompt with output redirected"; fi
pass "failure report into redirected standard output"

# A control event from outside (here wine's, for Ctrl-C) ends the run as
# Windows ends a program on Ctrl-C: STATUS_CONTROL_C_EXIT, whose low byte is 58.
start_app
wait_for_cursor 12 28
send_text "Hi"
wait_for_row 12 "         your message - -> Hi                    Press ESC to quit"
send C-c
wait_for_exit
expect_eq "exit status after the control event" 58 "$(app_status)"
expect_eq "terminal modes after the control event" "$(stty_before)" "$(stty_after)"
expect_eq "the screen stays" "                        Glowpad" "$(row 2)"
pass "a control event ends the run with the console handed back"

# A window smaller than the screen: the notice, and Esc then Y still quits.
# (wine's console keeps the size it started with when the pane is resized, so
# the way back to the screen is tested on the renderer alone.)
start_app -x 60 -y 20
wait_for_row 1 "Glowpad needs a terminal of at least 80 x 25 characters;"
expect_eq "the notice's size" "this one is 60 x 20." "$(row 2)"
send_text "abc"
send Escape
sleep 0.3  # wine reads Esc with a key right after it as Alt and that key
send_text "y"
wait_for_exit
expect_eq "exit status from the notice" 0 "$(app_status)"
pass "the size notice, and Esc then Y from it"
