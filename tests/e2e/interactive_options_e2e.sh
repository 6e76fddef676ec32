#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The full-screen program with --pad and --device-id: the view and the saved
# file hold the padded message for the unit asked for; the field keeps the
# text as typed.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init interactive_options "${1:-}"

start_app -- --pad --device-id 0x11
wait_for_cursor 12 28
send_text "HELLO"
send Enter
wait_for_row 14 "      The SYSX message is:"
expect_rows "the padded message for device 11h" 16 17 \
  "      F0 41 11 16 12 20 00 00 48 45 4C 4C 4F 20 20 20
      20 20 20 20 20 20 20 20 20 20 20 20 0C F7"
expect_eq "the field as typed" "         your message - -> HELLO                 Press ESC to quit" "$(row 12)"
wait_for_cursor 20 28
send_text "title"
send Enter
wait_for_row 23 "Your message is saved in the file TITLE.SYX"
expect_eq "TITLE.SYX holds the 30 bytes the view shows" \
  "f0 41 11 16 12 20 00 00 48 45 4c 4c 4f 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 0c f7" \
  "$(hex_of "$E2E_RUN_DIR/TITLE.SYX")"
send x
wait_for_cursor 12 28
quit_app "status"

