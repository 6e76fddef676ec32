#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# With no sound device the tones fall back to the terminal bell: one bell for
# each burst of tones (each entry into a field, the quit question), and no
# sound library message ever reaches the terminal.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init bell "${1:-}"

wait_for_bells() {
  bells_are() { [[ $(bells) -eq $1 ]]; }
  wait_until "$1 bell(s)" "$E2E_TIMEOUT" bells_are "$1"
}

# A sound configuration that names no playback device at all.
printf '# no devices\n' >"$E2E_DIR/asound.conf"
start_app ALSA_CONFIG_PATH="$E2E_DIR/asound.conf"
wait_for_cursor 12 28
wait_for_bells 1
pass "entering the message field rings once for its two tones"

# Left in the first position leaves the field; the caller enters it again.
# The entry tones last about 22 ms: tones queued while they still sound join
# their burst, so the key waits until they have ended.
sleep 0.2
send Left
wait_for_bells 2
sleep 0.2
send_text "ab"
send Left Left Left
wait_for_bells 3
pass "every attempt past the edge rings again"

sleep 0.2
send Escape
wait_for_text "Do you want to quit?"
wait_for_bells 4
send y
wait_for_exit
expect_eq "exit status" "0" "$(app_status)"
expect_eq "bells in the whole run" "4" "$(bells)"
if grep -qi -e alsa -e 'snd_' "$(output_file)" "$E2E_RUN_DIR/wrapper.log"; then
  fail "a sound library message reached the terminal"
fi
pass "nothing from the sound library on the terminal"

# A device that is slow to open and then fails: ALSA reads its configuration
# from a FIFO, so the open waits until the test writes it. The entry tones
# queued meanwhile ring the bell as soon as the open fails, while the program
# waits for a key, not only at the next tone. (A build without ALSA rings the
# bell at once.)
if ! grep -qa snd_pcm_open "$E2E_BINARY"; then  # the PCM sound output is not built in
  echo "skip: this glowpad was built without ALSA sound"
  exit 0
fi
mkfifo "$E2E_DIR/slow.conf"
start_app ALSA_CONFIG_PATH="$E2E_DIR/slow.conf"
wait_for_cursor 12 28
sleep 0.2
expect_eq "no bell while the device is still opening" "0" "$(bells)"
printf 'pcm.!default { type hw card 99 }\n' >"$E2E_DIR/slow.conf"
wait_for_bells 1
pass "the failed open rings the waiting tones' bell at once"
send Escape
wait_for_text "Do you want to quit?"
send y
wait_for_exit
expect_eq "exit status" "0" "$(app_status)"
