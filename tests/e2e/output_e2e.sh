#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# What the program writes to the terminal: a single byte per character typed
# in the field and per cursor step, no queries, no alternate screen, no
# keypad mode; and while it waits for a key, no CPU time and no wake-ups.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init output "${1:-}"

start_app
wait_for_text "Press ESC to quit"
wait_for_cursor 12 28
startup_bytes=$(settled_output_size)

# Sends one key, waits for the cursor, then prints the bytes it cost.
cost() {
  local row=$1 column=$2 key=$3 before after
  before=$(settled_output_size)
  if [[ $key == =* ]]; then send_text "${key#=}"; else send "$key"; fi
  wait_for_cursor "$row" "$column"
  after=$(settled_output_size)
  echo $((after - before))
}

expect_at_most() {
  local what=$1 limit=$2 actual=$3
  if ((actual <= limit)); then pass "$what: $actual bytes"; else fail "$what: $actual bytes, more than $limit"; fi
}

column=28
for c in h e l l o w o r l d; do
  column=$((column + 1))
  expect_at_most "typing '$c' in overwrite mode" 1 "$(cost 12 "$column" "=$c")"
done
expect_at_most "Left" 1 "$(cost 12 37 Left)"
expect_at_most "Right" 1 "$(cost 12 38 Right)"
expect_at_most "Home" 6 "$(cost 12 28 Home)"
expect_at_most "End" 6 "$(cost 12 38 End)"
expect_at_most "Left again" 1 "$(cost 12 37 Left)"
expect_at_most "overwrite in the middle" 1 "$(cost 12 38 "=D")"

# The whole screen is about 2000 cells; a full frame stays close to that.
expect_at_most "start-up output" 2600 "$startup_bytes"
before=$(settled_output_size)
tm resize-window -t e2e -x 81 -y 25
wait_for_cursor 12 38
redraw=$(($(settled_output_size) - before))
if ((redraw < 2000)); then fail "no full redraw after a resize: $redraw bytes"; fi
expect_at_most "full redraw after a resize" 2600 "$redraw"

output=$(cat "$(output_file)")
for unwanted in $'\e[?1049h' $'\e[?47h' $'\e[?1047h' $'\e[?1h' $'\e=' $'\e[6n' $'\e[c' $'\e[>c' $'\e]'; do
  if [[ $output == *"$unwanted"* ]]; then fail "output contains $(printf '%q' "$unwanted")"; fi
done
pass "no alternate screen, keypad mode or queries"
[[ $output == $'\e[0m\e[?7l\e[?25l\e[H\e[2J'* ]] || fail "output does not start by clearing the terminal"
pass "starts by clearing the terminal"

# Idle: waiting for a key takes no CPU time and no wake-ups, in any thread.
pid=$(app_pid)
usage() {
  local task total=0
  for task in /proc/"$pid"/task/*; do
    total=$((total + $(awk '{print $14 + $15}' "$task/stat")))
    total=$((total + $(awk '/ctxt_switches/ {n += $2} END {print n}' "$task/status")))
  done
  echo "$total"
}
sleep 0.5  # let the start-up tones end
before=$(usage)
sleep 2
expect_eq "idle: no CPU time and no context switches in 2 s" "$before" "$(usage)"
