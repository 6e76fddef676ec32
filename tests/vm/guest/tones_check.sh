#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The entry tones through a real ALSA PCM device: the program in a tmux pane
# plays to the loopback card (ALSA_CARD=Loopback makes it the default) while
# arecord captures its other end into RUN_DIR/tones.wav; the program starts
# (the message field is entered) and a message is accepted (the name field
# is entered). The recording is measured on the host (tones.py). Nothing
# may ring the terminal bell then.
set -euo pipefail
source "$E2E_LIB"
e2e_init tones "$GLOWPAD"

arecord -q -D hw:Loopback,1,0 -f S16_LE -r 48000 -c 1 -t wav "$RUN_DIR/tones.wav" \
  2>"$RUN_DIR/arecord.log" &
recorder=$!
trap 'kill $recorder 2>/dev/null || true; e2e_cleanup' EXIT
capturing() { grep -q 'state: RUNNING' /proc/asound/card1/pcm1c/sub0/status 2>/dev/null; }
wait_until "arecord to capture" 10 capturing

start_app ALSA_CARD=Loopback
wait_for_cursor 12 28
sleep 0.5
send_text HI
send Enter
wait_for_cursor 20 28
sleep 0.5
kill -INT $recorder
wait $recorder || true
pass "recorded $(stat -c %s "$RUN_DIR/tones.wav") bytes while the program started and a field was entered again"
expect_eq "no terminal bell while a sound card plays the tones" 0 "$(bells)"
send Escape
wait_for_text "Do you want to quit?"
send y
wait_for_exit
expect_eq "exit status" 0 "$(app_status)"
if grep -qi -e alsa -e 'snd_' "$(output_file)"; then fail "a sound library message reached the terminal"; fi
pass "nothing from the sound library on the terminal"
