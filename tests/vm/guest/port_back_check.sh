#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A port that comes back, on a real kernel: the full-screen program in a tmux
# pane with --port aseqdump (aseqdump's own client); aseqdump is ended, and
# row 24 says the port is gone; a new aseqdump starts under the same names
# (with another client number): row 24 names the port again and the new one
# gets the field's text at once, without a key, and then every edit.
set -euo pipefail
source "$E2E_LIB"
e2e_init port_back "$GLOWPAD"

dump_pid=""
start_dump() {  # LOG
  stdbuf -oL aseqdump >"$1" 2>&1 &
  dump_pid=$!
  wait_until "aseqdump to start" 10 grep -q 'Waiting for data' "$1"
}
trap '[[ -z $dump_pid ]] || kill $dump_pid 2>/dev/null || true; e2e_cleanup' EXIT

texts() { awk -f "$GUEST_DIR/display_texts.awk" "$1"; }
padded() { printf '%-20s' "$1"; }
received() { texts "$1" | grep -qxF "|$(padded "$2")|"; }
field() { capture | sed -n 12p | cut -c28-47; }
field_is() { [[ $(field) == "$1" ]]; }

first=$RUN_DIR/port-back-first.log
second=$RUN_DIR/port-back-second.log
start_dump "$first"
start_app -- --port aseqdump
wait_for_cursor 12 28
expect_eq "row 24 names the port" "MIDI: aseqdump" "$(row 24)"
send_text HI
wait_until "the first aseqdump to get HI" 10 received "$first" HI

kill "$dump_pid"
wait "$dump_pid" 2>/dev/null || true
dump_pid=""
wait_for_row 24 "MIDI: aseqdump is gone"
pass "row 24 says the port is gone"
send_text '!'
wait_until "the field to show HI!" 10 field_is "$(padded 'HI!')"

start_dump "$second"
wait_for_row 24 "MIDI: aseqdump"
pass "row 24 names the port again"
wait_until "the new aseqdump to get HI! without a key" 10 received "$second" 'HI!'
expect_eq "the new aseqdump's first message is the field's text" "|$(padded 'HI!')|" "$(texts "$second" | head -1)"
send_text '?'
wait_until "the new aseqdump to get the next edit" 10 received "$second" 'HI!?'
expect_eq "the cursor stays in the field" "12 32" "$(cursor_pos)"

send Escape
wait_for_text "Do you want to quit?"
send y
wait_for_exit
expect_eq "exit status" 0 "$(app_status)"
