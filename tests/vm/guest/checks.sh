#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs inside the VM, chrooted into this machine's root: each check in turn,
# each with a time limit, reporting "@@vm check NAME pass|fail" lines.
#   checks.sh RUN_DIR        (RUN_DIR/settings names the binary and the tree)
set -uo pipefail
run_dir=$1
source "$run_dir/settings"
here=$(cd "$(dirname "$0")" && pwd)
export GLOWPAD RUN_DIR=$run_dir GUEST_DIR=$here E2E_LIB

# The sound cards and clients the checks rely on; without them nothing else means anything.
if ! grep -q '^Client  16 : "Virtual Raw MIDI 0-0"' /proc/asound/seq/clients ||
   ! grep -q 'Loopback' /proc/asound/cards; then
  echo "@@vm check setup fail"
  cat /proc/asound/cards /proc/asound/seq/clients
  exit 1
fi

checks=(ports:ports_check.py lost_port:lost_port_check.py live_display:live_display_check.sh
        port_back:port_back_check.sh monitor:monitor_check.py monitor_screen:monitor_screen_check.sh
        tones:tones_check.sh no_pcm:no_pcm_check.sh console:console_check.py)
failed=0
for entry in "${checks[@]}"; do
  name=${entry%%:*} script=$here/${entry#*:}
  # ONLY (a debugging aid): the names of the checks to run, the others are left out.
  if [[ -n ${ONLY:-} && " $ONLY " != *" $name "* ]]; then continue; fi
  started=$(date +%s.%N)
  case $script in
    *.py) runner=python3 ;;
    *) runner=bash ;;
  esac
  # A check that hangs is ended, and the next one still runs.
  if timeout -k 2 "${CHECK_LIMIT:-30}" "$runner" "$script" 2>&1 | sed "s/^/[$name] /"; then
    result=pass
  else
    result=fail
    failed=1
  fi
  echo "@@vm check $name $result $(awk -v a="$started" -v b="$(date +%s.%N)" 'BEGIN {printf "%.1f s", b - a}')"
done
exit "$failed"
