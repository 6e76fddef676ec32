#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A fresh wine prefix for one test run, shared by the Windows tests:
#   wine_prefix.sh setup FILE     makes it in a temporary directory (wineboot -i),
#                                 writes its path to FILE, says how long it took
#   wine_prefix.sh cleanup FILE   ends its wineserver and removes it
set -euo pipefail
action=$1
record=$2
export WINEDEBUG=-all WINEARCH=win64

case $action in
  setup)
    if [[ -s $record && -d $(cat "$record") ]]; then "$0" cleanup "$record"; fi
    prefix=$(mktemp -d "${TMPDIR:-/tmp}/glowpad-wine.XXXXXX")
    started=$EPOCHREALTIME
    WINEPREFIX=$prefix wine wineboot -i </dev/null >"$prefix.log" 2>&1 || {
      cat "$prefix.log" >&2
      rm -rf "$prefix" "$prefix.log"
      exit 1
    }
    rm -f "$prefix.log"
    echo "$prefix" >"$record"
    echo "wine prefix $prefix ready in $(awk "BEGIN { printf \"%.1f\", $EPOCHREALTIME - $started }") s"
    ;;
  cleanup)
    [[ -s $record ]] || exit 0
    prefix=$(cat "$record")
    # Only this prefix's own server: other wine users are left alone.
    WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
    rm -rf "$prefix"
    rm -f "$record"
    ;;
  *)
    echo "usage: $0 setup|cleanup FILE" >&2
    exit 2
    ;;
esac
