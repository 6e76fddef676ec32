#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The start-up screen in a real terminal: the banner and prompts where they
# belong, explicit colours, the field in black on grey, the cursor on the
# field; the same at the top-left of a larger terminal.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init startup "${1:-}"

rule="                        ============================"
start_screen="$rule
                        Glowpad
$rule

      This program will create Cakewalk SYSX files that will display
      messages on the display panel of the Roland MT-32 sound module.

      The SYSX files will be given the file type '.SYX'.


      Enter or edit                              Press ENTER or PgDn to accept
         your message - ->                       Press ESC to quit"

check_start_screen() {
  local size=$1
  wait_for_text "Press ESC to quit"
  wait_for_cursor 12 28
  expect_rows "$size: banner and prompts" 1 25 "$start_screen"
  expect_eq "$size: cursor shown" "1" "$(tm display-message -p -t e2e '#{cursor_flag}')"

  local colours
  colours=$(capture_colours | head -n 25)
  # Grey on black is set explicitly from the first cell on, never left to
  # the terminal's default colours.
  expect_eq "$size: first cell grey on black" $'\e[37m\e[40m' "$(head -n 1 <<<"$colours" | cut -c1-10)"
  if grep -qE $'\e\\[(0|39|49)m' <<<"$colours"; then
    fail "$size: some cell of the screen uses the default colours"
  fi
  pass "$size: no default colours on the screen"
  expect_eq "$size: field black on grey, then grey on black again" \
    $'         your message - -> \e[30m\e[47m                    \e[37m\e[40m  Press ESC to quit' \
    "$(sed -n 12p <<<"$colours" | sed 's/ *$//')"
}

start_app
check_start_screen "80x25"

# A larger terminal shows the screen at its top-left; the rest stays cleared.
start_app -x 100 -y 30
check_start_screen "100x30"
expect_rows "100x30: rows below the screen are blank" 26 30 ""
if capture | cut -c81- | grep -q '[^ ]'; then fail "100x30: text right of column 80"; fi
pass "100x30: nothing right of column 80"
