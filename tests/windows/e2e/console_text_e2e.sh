#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Text that is not ASCII on the console under wine, in tmux: --show's picture
# (▀ ▄ █), a file name with é and ♪, and an error that quotes é read back from
# the pane as they are; the same text into a pipe keeps its UTF-8 bytes.
#   console_text_e2e.sh PREFIX_FILE glowpad.exe
set -euo pipefail
source "$(dirname "$0")/wine_lib.sh"
wine_e2e_init console-text "$1" "$2"
cd "$E2E_DIR"

# Dots in the top two rows: a full block, an upper and a lower half.
{
  echo "##.............."
  echo "#.#............."
  for _ in {1..14}; do echo "................"; done
} >corner.txt
wine_program --model sc55 -m T --picture corner.txt -o "café ♪.syx"

start_app -x 100 -y 50 -- --show "..\\café ♪.syx"
wait_for_exit
expect_eq "--show: status" 0 "$(app_status)"
wait_for_text "|█▀▄             |"
wait_for_text "café ♪.syx: 2 messages, all valid"

start_app -- -m "café"
wait_for_exit
expect_eq "-m café: status" 2 "$(app_status)"
wait_for_text "character 4 'é' is not an ASCII character"

# Into a pipe: the bytes as they are.
wine_program --show "café ♪.syx" >show.txt
grep -qF "|█▀▄             |" show.txt || fail "the picture in a pipe: $(grep -F '|' show.txt | head -3)"
grep -qF "café ♪.syx: 2 messages, all valid" show.txt || fail "the name in a pipe: $(tail -1 show.txt)"
pass "text that is not ASCII on the console"
