#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# glowpad.exe in a wine console: the start-up screen, typing and editing, the
# hex view, a save and its bytes, the overwrite question answered N and then
# Y, Esc then Y, the exit status and the terminal afterwards. wine's console
# takes the VT mode but stores escape sequences in its cells: past the
# start's probe, no cursor shape sequence may reach it (the rows would shift).
#   screen_e2e.sh PREFIX_FILE glowpad.exe
set -euo pipefail
source "$(dirname "$0")/wine_lib.sh"
wine_e2e_init screen "$1" "$2"

start_app
wait_for_row 2 "                        Glowpad"
expect_rows "start-up screen" 1 13 "                        ============================
                        Glowpad
                        ============================

      This program will create Cakewalk SYSX files that will display
      messages on the display panel of the Roland MT-32 sound module.

      The SYSX files will be given the file type '.SYX'.


      Enter or edit                              Press ENTER or PgDn to accept
         your message - ->                       Press ESC to quit"
wait_for_cursor 12 28
# The field is black on light grey (wine sends the colours one by one).
capture_colours | sed -n 12p | grep -qE $'\e\\[(30;47|47;30)m|\e\\[30m\e\\[47m' ||
  fail "the message field is not black on grey: $(capture_colours | sed -n 12p | cat -v)"
pass "start-up screen, field colours, cursor at 12,28"

message_row() { echo "         your message - -> $1"; }
send_text "Hellp"
send BSpace
send_text "o"
wait_for_row 12 "$(message_row "Hello                 Press ESC to quit")"
wait_for_cursor 12 33
# Home as xterm sends it (tmux's own Home does not reach a wine console), Ins
# and a character in insert mode, then Left and Del take it away again.
send_text $'\e[H'
wait_for_cursor 12 28
send IC
send_text "X"
wait_for_row 12 "$(message_row "XHello                Press ESC to quit")"
send IC Left DC
wait_for_row 12 "$(message_row "Hello                 Press ESC to quit")"
send Right Right Right Right Right
wait_for_cursor 12 33
pass "typing, Backspace, Home, Ins, Left, Del and Right"

send Enter
wait_for_row 14 "      The SYSX message is:"
wait_for_row 16 "      F0 41 10 16 12 20 00 00 48 65 6C 6C 6F 6C F7"
wait_for_cursor 20 28
pass "hex view"

send_text "song"
send Enter
wait_for_row 23 "Your message is saved in the file SONG.SYX"
wait_for_row 25 "Press a key to continue...."
expect_eq "SONG.SYX's bytes" "f0 41 10 16 12 20 00 00 48 65 6c 6c 6f 6c f7" "$(hex_of "$E2E_RUN_DIR/SONG.SYX")"
expect_eq "files in the run's directory" "SONG.SYX" "$(run_files)"

# The next pass keeps the message; End (as xterm sends it) and three
# Backspaces make it "He", saved over the same file once Y is answered.
send_text "x"
wait_for_cursor 12 28
send_text $'\e[F'
wait_for_cursor 12 33
send BSpace BSpace BSpace Enter
wait_for_row 16 "      F0 41 10 16 12 20 00 00 48 65 33 F7"
wait_for_row 20 "         file name - - - > song.SYX              Press ESC to quit"
send Enter
wait_for_row 25 "Overwrite existing file?"
send_text "n"
wait_for_row 25 ""
wait_for_row 20 "         file name - - - > song.SYX              Press ESC to quit"
expect_eq "SONG.SYX after N" "f0 41 10 16 12 20 00 00 48 65 6c 6c 6f 6c f7" "$(hex_of "$E2E_RUN_DIR/SONG.SYX")"
send Enter
wait_for_row 25 "Overwrite existing file?"
send_text "y"
wait_for_row 23 "Your message is saved in the file SONG.SYX"
expect_eq "SONG.SYX after Y" "f0 41 10 16 12 20 00 00 48 65 33 f7" "$(hex_of "$E2E_RUN_DIR/SONG.SYX")"
expect_eq "files after the overwrite" "SONG.SYX" "$(run_files)"
pass "overwrite question: N keeps the file, Y replaces it"

send_text "x"
wait_for_cursor 12 28
send Escape
wait_for_row 25 "Do you want to quit?"
send_text "y"
wait_for_exit
expect_eq "exit status" 0 "$(app_status)"
expect_eq "terminal modes" "$(stty_before)" "$(stty_after)"
# The last screen stays; the line below the question starts the shell's
# prompt, which scrolls the window by a row.
expect_eq "the banner, a row up" "                        Glowpad" "$(row 1)"
expect_eq "the question, a row up" "Do you want to quit?" "$(row 24)"
expect_eq "the cursor below it" "25 1" "$(cursor_pos)"
expect_eq "cursor shape sequences: the probe's alone" 0 "$(cursor_shapes)"
pass "Esc then Y ends the run with status 0, the terminal as it was"
