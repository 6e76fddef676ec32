#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Typing and editing the message in a real terminal: characters, arrows,
# Home, End, Backspace, Del and Ins as the terminal sends them, with the
# field's content, colours and the cursor checked after each step.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init editing "${1:-}"

prompt="         your message - -> "
tail="Press ESC to quit"

# The field (columns 28..47) as shown, 20 characters.
field() { capture | sed -n 12p | cut -c28-47; }
field_is() { [[ $(field) == "$1" ]]; }

# Sends keys (tmux key names, or =TEXT for literal characters), then waits
# until the field and the cursor show the result.
step() {
  local what=$1 text=$2 column=$3 key
  shift 3
  for key in "$@"; do
    if [[ $key == =* ]]; then send_text "${key#=}"; else send "$key"; fi
  done
  local padded
  padded=$(printf '%-20s' "$text")
  wait_until "$what: field '$padded'" "$E2E_TIMEOUT" field_is "$padded"
  wait_for_cursor 12 "$column"
  pass "$what"
}

start_app
wait_for_text "$tail"
wait_for_cursor 12 28

step "typing" "hello" 33 "=hello"
step "Left twice" "hello" 31 Left Left
step "Backspace in overwrite mode blanks the character before" "he lo" 30 BSpace
step "overwrite" "heLlo" 31 "=L"
step "Home" "heLlo" 28 Home
step "Del takes the character under the cursor" "eLlo" 28 DC
step "Right" "eLlo" 29 Right
step "Ins, then typing inserts" "eabLlo" 31 IC "=ab"
step "End goes past the last character" "eabLlo" 34 End
step "Backspace in insert mode pulls the rest left" "eabLl" 33 BSpace
step "Ins again: overwrite" "eabLX" 33 Home Right Right Right Right IC "=X"
# Other terminals' forms of Home and End, each sent in one write.
step "Home as ESC [ 1 ~" "eabLX" 28 "="$'\e[1~'
step "End as ESC O F" "eabLX" 33 "="$'\eOF'
step "Left as ESC O D" "eabLX" 32 "="$'\eOD'
step "Home as ESC [ H" "eabLX" 28 "="$'\e[H'
step "End as ESC [ 4 ~" "eabLX" 33 "="$'\e[4~'
step "a full field" "eabLX0123456789abcde" 47 Home Right Right Right Right Right "=0123456789abcde"

expect_eq "row 12 around the field" "$prompt" "$(capture | sed -n 12p | cut -c1-27)"
expect_eq "row 12 right of the field" "  $tail" "$(capture | sed -n 12p | cut -c48- | sed 's/ *$//')"
expect_eq "field still black on grey" \
  $'\e[30m\e[47meabLX0123456789abcde\e[37m\e[40m' \
  "$(capture_colours | sed -n 12p | sed 's/^.*-> //' | cut -c1-40)"
if ! app_running; then fail "the program ended while editing"; fi
pass "still running"
