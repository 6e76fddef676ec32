#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A console window scrolled during a run under wine, in tmux: the scroll
# probe draws a row, scrolls the window half its height as a user would, and
# draws the next row; both must land in the window the drawing started in.
#   scroll_e2e.sh PREFIX_FILE glowpad_scroll_probe.exe
set -euo pipefail
source "$(dirname "$0")/wine_lib.sh"
wine_e2e_init scroll "$1" "$2"

start_app -- 'rows.txt'
wait_for_exit
expect_eq "the probe's status" 0 "$(app_status)"
expect_eq "where the rows landed" "first 0 second 1" "$(tr -d '\r' <"$E2E_RUN_DIR/rows.txt")"
pass "the drawing stays in the window it started in"
