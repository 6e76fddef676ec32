#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a Windows program under wine in the prefix that wine_prefix.sh made:
#   wine_run.sh PREFIX_FILE PROGRAM.exe [ARGUMENTS...]
# Its exit status is the program's (the low 8 bits of a Windows exit code).
set -euo pipefail
record=$1
shift
if [[ ! -s $record ]]; then
  echo "no wine prefix: $record is missing (wine_prefix.sh setup makes it)" >&2
  exit 1
fi
# No sound driver: wine's ALSA driver would print libasound's complaints about
# a machine without a sound card onto the terminal; without one, waveOut and
# the MIDI calls find no device, as on a Windows without sound hardware.
WINEPREFIX=$(cat "$record") WINEDEBUG=-all WINEDLLOVERRIDES=winealsa.drv,winepulse.drv,wineoss.drv=d \
  exec wine "$@"
