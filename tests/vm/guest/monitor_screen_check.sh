#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The monitor's full screen in a tmux pane inside the VM: the status row says
# where it listens (its ALSA sequencer port), aplaymidi plays a titled song
# into that port and the MT-32 panel shows the title; Esc then Y quits.
set -euo pipefail
source "$E2E_LIB"
e2e_init monitor_screen "$GLOWPAD"
trap 'e2e_cleanup' EXIT

song=$RUN_DIR/screen-title.mid
"$GLOWPAD" -m "TITLE ON SCREEN" -o "$song"

start_app -- --monitor
listening() { [[ $(row 25) =~ ^listening\ on\ ([0-9]+):0\ Glowpad:display ]]; }
wait_until "the status row to say where it listens" 10 listening
client=$(row 25 | sed -E 's/^listening on ([0-9]+):0.*/\1/')
pass "the status row names the port: $(row 25)"
aplaymidi -p "$client:0" "$song"
wait_for_text "TITLE ON SCREEN"
pass "the panel shows the title"

send Escape
send y
wait_for_exit
expect_eq "exit status" 0 "$(app_status)"
