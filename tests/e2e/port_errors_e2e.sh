#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# --port with a port that cannot be opened: one line on stderr naming the
# reason, exit status 1, and the terminal never touched: its modes as they
# were and not one byte written to it.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init port_errors "${1:-}"

# Runs the program with ARGS, standard error to a file; checks the status,
# the modes, the silent terminal and that the line is one of EXPECTED...
expect_refused() {
  local what=$1 args=$2
  shift 2
  # shellcheck disable=SC2086
  start_app -r '2>err.txt' JACK_DEFAULT_SERVER="glowpad-e2e-none-$$" -- $args
  wait_for_exit
  expect_eq "$what: exit status" "1" "$(app_status)"
  expect_eq "$what: terminal modes" "$(stty_before)" "$(stty_after)"
  expect_eq "$what: bytes written to the terminal" "0" "$(settled_output_size)"
  local line expected
  line=$(cat "$E2E_RUN_DIR/err.txt")
  for expected in "$@"; do
    if [[ $line == "$expected" ]]; then
      pass "$what: $line"
      return
    fi
  done
  fail "$what: stderr was '$line'"
}

# The sequencer is the kernel's: without /dev/snd/seq there is none.
# Neither a sequencer nor a JACK server: the line says what would make a port.
if [[ -e /dev/snd/seq ]]; then
  echo "skip: this machine has an ALSA sequencer"
  expect_refused "no JACK server" "--port jack:midi-monitor" "glowpad: no JACK server running" \
    "glowpad: this glowpad was built without JACK"
else
  nothing="glowpad: no ALSA sequencer on this machine and no JACK server running; connect the MIDI device, load snd-virmidi (sudo modprobe snd-virmidi) or start a JACK server"
  expect_refused "no ALSA sequencer" "--port 128:0" "$nothing"
  expect_refused "no ALSA sequencer, short option" "-p mt32-pi" "$nothing"
  expect_refused "no JACK server" "--port jack:midi-monitor" "$nothing"
fi
