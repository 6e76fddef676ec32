#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A terminal smaller than 80 x 25: a notice takes the screen's place, only
# Esc and the answers to the quit question reach the program, and the screen
# appears as soon as the terminal is large enough; shrinking brings the
# notice back.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init small "${1:-}"

resize() { tm resize-window -t e2e -x "$1" -y "$2"; }
notice_for() { echo "this one is $1 x $2."; }

start_app -x 60 -y 20
wait_for_text "$(notice_for 60 20)"
expect_rows "notice wrapped to 60 columns" 1 20 "Glowpad needs a terminal of at least 80 x 25 characters;
this one is 60 x 20.
Enlarge the window, or press Esc and then Y to quit."
if capture | grep -q "Press ESC to quit"; then fail "screen drawn in a small terminal"; fi
pass "no screen while too small"

field() { capture | sed -n 12p | cut -c28-47 | sed 's/ *$//'; }

# Typed while the notice shows: dropped, never typed into the hidden field.
send_text "abc"
settled_output_size >/dev/null
resize 80 25
wait_for_text "Press ESC to quit"
wait_for_cursor 12 28
expect_eq "keys typed under the notice dropped" "" "$(field)"
expect_eq "banner back at the top" "                        Glowpad" "$(row 2)"
if screen_has "needs a terminal"; then fail "notice left on the screen"; fi
pass "notice gone"
send_text "xyz"
wait_for_cursor 12 31
expect_eq "typing reaches the program at full size" "xyz" "$(field)"

# Only too few rows, or only too few columns.
resize 80 24
wait_for_text "$(notice_for 80 24)"
pass "notice for 80 x 24"
resize 79 25
wait_for_text "$(notice_for 79 25)"
pass "notice for 79 x 25"
# One column short: letters and cursor keys are dropped.
send_text "AB"
send Home
settled_output_size >/dev/null
resize 80 25
wait_for_text "Press ESC to quit"
wait_for_cursor 12 31
expect_eq "letters and Home typed at 79 x 25 dropped" "xyz" "$(field)"

# A storm of resizes: the program keeps up and ends on the right picture.
for n in $(seq 1 15); do
  resize $((60 + n)) 20
  resize 90 $((25 + n))
done
resize 80 25
wait_for_text "Press ESC to quit"
wait_for_cursor 12 31
expect_eq "screen right after a resize storm" "xyz" "$(field)"
if screen_has "needs a terminal"; then fail "notice left after the resize storm"; fi
pass "no notice left after the storm"

# Esc then N, and Esc then Y, answer the quit question from under the notice.
# The question cannot be seen here; each answer waits for the Esc key's
# timeout to pass, so that it is not read as part of an escape sequence.
resize 50 10
wait_for_text "$(notice_for 50 10)"
send Escape
sleep 0.2
send n
settled_output_size >/dev/null
if ! app_running; then fail "Esc and N under the notice ended the program"; fi
pass "Esc and N under the notice: the program goes on"
send Escape
sleep 0.2
send y
wait_for_exit
expect_eq "exit status after Esc, Y under the notice" "0" "$(app_status)"
expect_eq "terminal modes as before the start" "$(stty_before)" "$(stty_after)"
