#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# No PCM device: ALSA_CARD names the virmidi card, which has none. In a
# terminal that is not the console the tones fall back to the terminal bell,
# once for each entry into a field, and no sound library message shows.
set -euo pipefail
source "$E2E_LIB"
e2e_init no_pcm "$GLOWPAD"

bells() { tr -cd '\a' <"$(output_file)" | wc -c; }
bells_are() { [[ $(bells) -eq $1 ]]; }
start_app ALSA_CARD=VirMIDI
wait_for_cursor 12 28
wait_until "1 bell" 10 bells_are 1
pass "entering the message field rings the bell once"
sleep 0.3
send_text HI
send Enter
wait_for_cursor 20 28
wait_until "2 bells" 10 bells_are 2
pass "entering the name field rings it again"
sleep 0.3
send Escape
wait_for_text "Do you want to quit?"
send y
wait_for_exit
expect_eq "exit status" 0 "$(app_status)"
expect_eq "bells in the whole run (two entries and the quit question)" 3 "$(bells)"
if grep -qi -e alsa -e 'snd_' "$(output_file)" "$E2E_RUN_DIR/wrapper.log"; then
  fail "a sound library message reached the terminal"
fi
pass "nothing from the sound library on the terminal"
