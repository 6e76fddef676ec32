#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Esc asks whether to quit: N goes on, Y ends the run with status 0.
# Afterwards the last screen stays in the terminal above a fresh line, and
# the terminal's modes are exactly those from before the start.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init quit "${1:-}"

question="Do you want to quit?"

start_app
wait_for_text "Press ESC to quit"
wait_for_cursor 12 28
send_text "abc"
wait_for_cursor 12 31

# A lone ESC is the Esc key once its short timeout has passed.
send Escape
wait_for_text "$question"
expect_eq "question at row 25, column 1" "$question" "$(row 25)"
wait_for_cursor 25 22
expect_eq "question black on grey" $'\e[30m\e[47mDo you want to quit? \e[37m\e[40m' \
  "$(capture_colours | sed -n 25p | sed 's/ *$//')"

# N goes on with the message as it stands: the question goes away and the
# program carries on.
send n
question_gone() { [[ $(row 25) != "$question" ]]; }
wait_until "the question to go away" "$E2E_TIMEOUT" question_gone
if ! app_running; then fail "N ended the program"; fi
pass "N goes on"

send Escape
wait_for_text "$question"
expect_eq "asked again" "$question" "$(row 25)"
before_exit=$(capture | sed 's/ *$//')
send y
wait_for_exit
expect_eq "exit status after Y" "0" "$(app_status)"
expect_eq "terminal modes as before the start" "$(stty_before)" "$(stty_after)"

# The screen stays; the line feed after the cursor on row 25 scrolled it up
# by one row, and the shell's next line starts in the default colours.
expect_rows "last screen kept above the prompt line" 1 25 "$(sed -n 2,25p <<<"$before_exit")"
expect_eq "the kept screen has the message" "         your message - -> abc                   Press ESC to quit" \
  "$(row 11)"
expect_eq "cursor on the fresh line" "25 1" "$(cursor_pos)"
expect_eq "cursor shown after the end" "1" "$(tm display-message -p -t e2e '#{cursor_flag}')"
if capture_colours | sed -n 25p | grep -q $'\e\\[47m'; then
  fail "the fresh line carries the program's colours"
fi
pass "fresh line in the default colours"
