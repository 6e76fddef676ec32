#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# glowpad.exe's monitor under wine: with no MIDI input device (wine has none
# here) it says so in one line and exits 1, and a song played with --log
# gives its display message as a tab-separated line.
#   monitor_e2e.sh PREFIX_FILE glowpad.exe
set -euo pipefail
source "$(dirname "$0")/wine_lib.sh"
wine_e2e_init monitor "$1" "$2"
cd "$E2E_DIR"

status=0
wine_program --monitor --log >out.txt 2>err.txt || status=$?
expect_eq "--monitor with no input device: status" 1 "$status"
expect_eq "--monitor with no input device: the line" "glowpad: no MIDI input device on this machine" \
  "$(tr -d '\r' <err.txt)"
[[ ! -s out.txt ]] || fail "--monitor with no input device wrote: $(cat out.txt)"

status=0
wine_program --monitor --from 0 --log >out.txt 2>err.txt || status=$?
expect_eq "--monitor --from 0 with no input device: status" 1 "$status"
grep -q "glowpad: --from 0: no MIDI input device on this machine" err.txt || fail "--from 0: $(cat err.txt)"

wine_program -m HELLO -o song.mid
wine_program --monitor --from song.mid --speed 100 --log >log.txt 2>err.txt ||
  fail "--monitor --from song.mid: $(cat err.txt)"
expect_eq "the song's log" \
  "$(printf '# listening to song.mid (a song, at 100x); MT-32 rules of the second generation (2.0x, CM-32L)\n0\tsong.mid\tMT-32 display text\tvalid\tHELLO')" \
  "$(tr -d '\r' <log.txt)"
pass "the monitor under wine"
