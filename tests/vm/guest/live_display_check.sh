#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The full-screen program in a tmux pane inside the VM with --port 14:0 (the
# kernel's Midi Through), aseqdump subscribed to that port: every message
# received is a whole padded display message, the display follows the field,
# the accepted message is sent once more and row 24 names the port.
set -euo pipefail
source "$E2E_LIB"
e2e_init live_display "$GLOWPAD"
log=$RUN_DIR/live-display.log

stdbuf -oL aseqdump -p 14:0 >"$log" 2>&1 &
dump_pid=$!
trap 'kill $dump_pid 2>/dev/null || true; e2e_cleanup' EXIT
aseqdump_ready() { grep -q 'Waiting for data' "$log"; }
wait_until "aseqdump to start" 10 aseqdump_ready

texts() { awk -f "$GUEST_DIR/display_texts.awk" "$log"; }
field() { capture | sed -n 12p | cut -c28-47; }
field_is() { [[ $(field) == "$1" ]]; }
padded() { printf '%-20s' "$1"; }
received() { texts | grep -qxF "|$(padded "$1")|"; }
last_two_are() { [[ $(texts | tail -2 | tr '\n' ' ') == "|$(padded "$1")| |$(padded "$1")| " ]]; }

start_app -- --port 14:0
wait_for_cursor 12 28
expect_eq "row 24 names the port" "MIDI: Midi Through" "$(row 24)"

send_text HELLO
wait_until "the field to show HELLO" 10 field_is "$(padded HELLO)"
send_text '!'
wait_until "the field to show HELLO!" 10 field_is "$(padded 'HELLO!')"
wait_until "the display to get HELLO!" 10 received 'HELLO!'
send BSpace
wait_until "the field to show HELLO again" 10 field_is "$(padded HELLO)"
send Enter
wait_for_cursor 20 28
expect_eq "row 14 shows the message accepted" "      The SYSX message is:" "$(row 14)"
expect_eq "row 24 still names the port" "MIDI: Midi Through" "$(row 24)"
wait_until "the last live message and the accepted one to show HELLO" 10 last_two_are HELLO
sleep 0.3  # nothing more may come

if ! texts >"$E2E_DIR/texts"; then
  grep invalid "$E2E_DIR/texts" | head -3
  fail "a message received is not a whole padded display message"
fi
pass "all $(wc -l <"$E2E_DIR/texts") messages received are whole padded display messages with the right checksum"
expect_eq "the first message shows H" "|$(padded H)|" "$(head -1 "$E2E_DIR/texts")"
last_two_are HELLO || fail "the last two messages are not HELLO, HELLO"
pass "the last live message and the accepted one show HELLO"
# Before those two: states the field held, never one twice in a row.
states="H HE HEL HELL HELLO HELLO!"
previous=""
while IFS= read -r line; do
  text=${line#|}
  text=${text%|}
  text=${text%"${text##*[! ]}"}
  [[ " $states " == *" $text "* ]] || fail "a message shows '$text', never in the field"
  [[ $text != "$previous" ]] || fail "'$text' was sent twice in a row"
  previous=$text
done < <(head -n -1 "$E2E_DIR/texts")
pass "every live message shows a state of the field, none twice in a row"

count=$(wc -l <"$E2E_DIR/texts")
send Escape
wait_for_text "Do you want to quit?"
send y
wait_for_exit
expect_eq "exit status" 0 "$(app_status)"
sleep 0.2
expect_eq "nothing is sent after the quit" "$count" "$(texts | wc -l)"
