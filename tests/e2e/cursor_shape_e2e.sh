#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The cursor's shape as the terminal receives it: an underline in overwrite
# mode, a block in insert mode (Ins), and the terminal's own shape again at
# the end, through DECSCUSR or, on the Linux console, its own sequence.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init cursor "${1:-}"

output_has() { [[ $(cat "$(output_file)") == *"$1"* ]]; }
output_count() { grep -o -F -- "$1" "$(output_file)" | wc -l; }

check_shapes() {
  local term=$1 underline=$2 block=$3 reset=$4 foreign=$5
  start_app TERM="$term"
  wait_for_text "Press ESC to quit"
  wait_for_cursor 12 28
  wait_until "$term: underline at the start" "$E2E_TIMEOUT" output_has "$underline"
  pass "$term: underline at the start"
  send IC
  wait_until "$term: block in insert mode" "$E2E_TIMEOUT" output_has "$block"
  pass "$term: block in insert mode"
  send IC
  wait_until "$term: underline again" "$E2E_TIMEOUT" [ "$(output_count "$underline")" -eq 2 ]
  pass "$term: underline again in overwrite mode"
  send Escape
  wait_for_text "Do you want to quit?"
  send y
  wait_for_exit
  expect_eq "$term: exit status" "0" "$(app_status)"
  local tail
  tail=$(tail -c $((${#reset} + 20)) "$(output_file)" | od -An -c | tr -s ' \n' ' ')
  tail -c ${#reset} "$(output_file)" | cmp -s - <(printf '%s' "$reset") ||
    fail "$term: output does not end with the reset: $tail"
  pass "$term: ends with colours, cursor, shape and autowrap reset, then a new line"
  if output_has "$foreign"; then fail "$term: the other terminal kind's shape sequence was sent"; fi
  pass "$term: only its own kind of shape sequence"
}

check_shapes xterm-256color $'\e[3 q' $'\e[1 q' $'\e[0m\e[?25h\e[0 q\e[?7h\r\n' $'\e[?2c'
check_shapes linux $'\e[?2c' $'\e[?6c' $'\e[0m\e[?25h\e[?0c\e[?7h\r\n' $'\e[3 q'
