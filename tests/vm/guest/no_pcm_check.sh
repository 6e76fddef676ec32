#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# No PCM device: ALSA_CARD names the virmidi card, which has none. In a
# terminal that is not the console the tones fall back to the terminal bell,
# once for each group of back-to-back tones, and no sound library message
# shows. An entry's two tones are one group, or two where the VM delayed the
# second past the end of the first (5.5 ms): so one or two rings an entry.
set -euo pipefail
source "$E2E_LIB"
e2e_init no_pcm "$GLOWPAD"

bells_reach() { (($(bells) >= $1)); }
expect_rings() {  # WHAT BEFORE: one or two more rings than BEFORE
  local rung=$(($(bells) - $2))
  ((rung >= 1 && rung <= 2)) || fail "$1: $rung rings"
  pass "$1: $rung ring(s)"
}

start_app ALSA_CARD=VirMIDI
wait_for_cursor 12 28
wait_until "a bell" 10 bells_reach 1
sleep 0.3
expect_rings "entering the message field rings the bell" 0
before=$(bells)
send_text HI
send Enter
wait_for_cursor 20 28
wait_until "another bell" 10 bells_reach $((before + 1))
sleep 0.3
expect_rings "entering the name field rings it again" "$before"
before=$(bells)
send Escape
wait_for_text "Do you want to quit?"
wait_until "the quit question's bell" 10 bells_reach $((before + 1))
send y
wait_for_exit
expect_eq "exit status" 0 "$(app_status)"
expect_rings "the quit question rings" "$before"
if grep -qi -e alsa -e 'snd_' "$(output_file)" "$E2E_RUN_DIR/wrapper.log"; then
  fail "a sound library message reached the terminal"
fi
pass "nothing from the sound library on the terminal"
