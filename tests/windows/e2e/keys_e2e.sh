#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Which keys typed in a tmux pane reach a program in a wine console, and as
# which PC keys: the key probe takes the console as glowpad.exe does and
# writes each key code it reads. A marker key after each key tells a key
# that arrived from one that did not.
#   keys_e2e.sh PREFIX_FILE glowpad.exe glowpad_key_probe.exe
set -euo pipefail
source "$(dirname "$0")/wine_lib.sh"
wine_e2e_init keys "$1" "$3"

# tmux key (send-keys, or literal bytes with -l), the PC key code expected.
arriving=(
  "a 97" "A 65" "C-a 1" "Enter 13" "Escape 27" "BSpace 8" "Tab 9"
  "Left -75" "Right -77" "Up -72" "Down -80" "PageUp -73" "PageDown -81" "IC -82" "DC -83"
  "F1 -59" "F10 -68" "F11 -133" "F12 -134" "S-F1 -84" "C-F1 -94" "M-F1 -104"
  "C-Left -115" "C-Right -116" "C-Home -119" "M-x -45" "M-Enter -28" "M-Escape -1" "é 130"
  "-l:\e[H -71" "-l:\eOH -71" "-l:\e[F -79" "-l:\eOF -79"
)
# Known not to arrive under wine (reported, not checked: they are wine's).
missing=("Home" "End" "M-Left" "M-Home" "C-c")

start_app -- keys.txt
wait_until "the probe to start" "$E2E_TIMEOUT" test -s "$E2E_RUN_DIR/keys.txt"

press() {
  if [[ $1 == -l:* ]]; then
    send_text "$(printf '%b' "${1#-l:}")"
  else
    send "$1"
  fi
}

# Each key, then z: the codes between two z's are what the key gave.
typed=()
for entry in "${arriving[@]}" "${missing[@]/%/ none}"; do
  key=${entry% *}
  press "$key"
  # wine reads an Esc followed at once by a key as Alt with that key.
  [[ $key == Escape ]] && sleep 0.3
  send z
  typed+=("$entry")
done
send q
wait_for_exit

mapfile -t codes < <(tail -n +2 "$E2E_RUN_DIR/keys.txt" | tr -d "\r")
index=0
report=()
for entry in "${typed[@]}"; do
  key=${entry% *}
  expected=${entry##* }
  got=()
  while ((index < ${#codes[@]})) && [[ ${codes[index]} != 122 ]]; do
    got+=("${codes[index]}")
    index=$((index + 1))
  done
  index=$((index + 1))  # the marker
  shown=${got[*]:-none}
  report+=("$key=$shown")
  if [[ $expected != none ]]; then
    expect_eq "key $key" "$expected" "$shown"
  fi
done
echo "keys under wine in tmux: ${report[*]}"
pass "the keys that arrive give their PC codes"
