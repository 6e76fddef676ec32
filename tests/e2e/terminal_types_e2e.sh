#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The terminal type (TERM) as terminfo describes it: a terminal that cannot
# place the cursor, or a type nobody knows, ends the run at once with one
# line on stderr and the terminal untouched; a terminal without colours is
# the monochrome display, its field drawn in reverse video and no colour
# sequence sent.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init types "${1:-}"

# Every SGR sequence in the program's output whose parameters name a colour.
colour_sequences() {
  grep -aoE $'\e\\[[0-9;]*m' "$(output_file)" | tr -d '\033[m' | tr ';' '\n' |
    grep -xE '3[0-9]|4[0-9]|9[0-7]|10[0-7]' || true
}

# --- Not a full-screen terminal: one line, exit 1, nothing else sent.
for term in dumb glowpad-no-such-terminal; do
  start_app TERM="$term"
  wait_for_exit
  expect_eq "TERM=$term: exit status" "1" "$(app_status)"
  expect_eq "TERM=$term: terminal modes untouched" "$(stty_before)" "$(stty_after)"
  lines=$(grep -c '' "$(output_file)")
  expect_eq "TERM=$term: one line" "1" "$lines"
  line=$(tr -d '\r' <"$(output_file)")
  case $line in
    "glowpad: terminal type 'dumb' cannot move the cursor; "* | \
      "glowpad: unknown terminal type 'glowpad-no-such-terminal' (no terminfo entry); "*)
      pass "TERM=$term: says why: $line" ;;
    *) fail "TERM=$term: unexpected output: $(od -An -c "$(output_file)" | head -3)" ;;
  esac
done

# --- Monochrome terminals.
for term in vt100 xterm-mono; do
  start_app TERM="$term"
  wait_for_text "Press ESC to quit"
  wait_for_cursor 12 28
  send_text "ab"
  wait_for_cursor 12 30
  expect_eq "TERM=$term: field in reverse video" \
    $'         your message - -> \e[7mab                  \e[0m\e[39m\e[49m  Press ESC to quit' \
    "$(capture_colours | sed -n 12p | sed 's/ *$//')"
  # The monochrome display's insert cursor, scan lines 6..12, is a block.
  send IC
  wait_until "TERM=$term: block cursor in insert mode" "$E2E_TIMEOUT" grep -qF $'\e[1 q' "$(output_file)"
  send Escape
  wait_for_text "Do you want to quit?"
  expect_eq "TERM=$term: quit question in reverse video" \
    $'\e[7mDo you want to quit?' "$(capture_colours | sed -n 25p | sed 's/ *$//')"
  send y
  wait_for_exit
  expect_eq "TERM=$term: exit status" "0" "$(app_status)"
  expect_eq "TERM=$term: terminal modes restored" "$(stty_before)" "$(stty_after)"
  expect_eq "TERM=$term: no colour sequence sent" "" "$(colour_sequences | sort -u | tr '\n' ' ')"
done

# --- An unknown member of the xterm family gets xterm's sequences.
start_app TERM=xterm-glowpad-test
wait_for_text "Press ESC to quit"
wait_for_cursor 12 28
expect_eq "TERM=xterm-glowpad-test: field in colour" \
  $'         your message - -> \e[30m\e[47m                    \e[37m\e[40m  Press ESC to quit' \
  "$(capture_colours | sed -n 12p | sed 's/ *$//')"
send Escape
wait_for_text "Do you want to quit?"
send y
wait_for_exit
expect_eq "TERM=xterm-glowpad-test: exit status" "0" "$(app_status)"
