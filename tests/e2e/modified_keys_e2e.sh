#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Alt with a letter and the Ctrl, Alt and Shift forms of the cursor keys, as a
# real terminal sends them: none of them asks the quit question, ends the
# program, moves the cursor or changes the message. A marker character typed
# after each batch shows that the batch was read and where the cursor stood.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init modified_keys "${1:-}"

# The field (columns 28..47) as shown, 20 characters.
field() { capture | sed -n 12p | cut -c28-47; }
field_is() { [[ $(field) == "$1" ]]; }

# Sends keys (tmux key names, or =TEXT for literal bytes), then the marker
# character, and waits until the field and the cursor show the result.
batch() {
  local what=$1 text=$2 column=$3 marker=$4 key
  shift 4
  for key in "$@"; do
    if [[ $key == =* ]]; then send_text "${key#=}"; else send "$key"; fi
  done
  send_text "$marker"
  local padded
  padded=$(printf '%-20s' "$text")
  wait_until "$what: field '$padded'" "$E2E_TIMEOUT" field_is "$padded"
  wait_for_cursor 12 "$column"
  expect_eq "$what: row 25 stays blank" "" "$(row 25)"
  if ! app_running; then fail "$what ended the program"; fi
  pass "$what"
}

start_app
wait_for_text "Press ESC to quit"
wait_for_cursor 12 28
send_text "abc"
wait_for_cursor 12 31

batch "Alt-y, Alt-Y and Alt-n are no Esc" "abcZ" 32 Z M-y M-Y M-n
send Left Left
wait_for_cursor 12 30
batch "Ctrl and Alt cursor keys do not move the cursor" "abQZ" 31 Q \
  C-Right C-Left C-Home C-End M-Left M-Right M-Home M-End C-Up C-Down S-Left C-S-Right
batch "xterm, SS3 and rxvt forms sent in one write each" "abQR" 32 R \
  "="$'\e[1;5C' "="$'\e[1;3D' "="$'\eO5H' "="$'\eOc' "="$'\e[d' "="$'\e\e[D' "="$'\e[7^'

# A lone Esc still asks, and Y still ends the run.
send Escape
wait_for_text "Do you want to quit?"
send y
wait_for_exit
expect_eq "exit status after Esc and Y" "0" "$(app_status)"
