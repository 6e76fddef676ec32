#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Writes that fail are errors, not deaths: standard output read by nobody
# (`glowpad | true`) and a file-size limit (`ulimit -f 0`) end the run with
# status 1 through the failure report (on standard error where standard
# output cannot take it), the terminal's modes as before and no file changed
# or left behind.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init writes "${1:-}"

expect_terminal_restored() {
  expect_eq "$1: terminal modes as before the start" "$(stty_before)" "$(stty_after)"
  expect_eq "$1: cursor shown" "1" "$(tm display-message -p -t e2e '#{cursor_flag}')"
}

# Enters the message and the file name NAME, up to the moment the save starts.
save_as() {
  wait_for_cursor 12 28
  send_text "HI"
  send Enter
  wait_for_cursor 20 28
  send_text "$1"
  send Enter
}

# --- Standard output is a pipe whose reader has gone: the failure report of a
# bad name meets EPIPE, and the run still ends with status 1.
start_app -r '> >(true)'
save_as "ninechars"
wait_for_exit
expect_eq "closed standard output: exit status of the failure" "1" "$(app_status)"
expect_terminal_restored "closed standard output"

# --- Standard output on a full disk: the report cannot be written there, so
# it goes to standard error.
start_app -r '>/dev/full 2>errors.txt'
save_as "ninechars"
wait_for_exit
expect_eq "standard output on /dev/full: exit status of the failure" "1" "$(app_status)"
grep -q '^Bad file name in line 0 of module GLOWPAD  at address ' "$E2E_RUN_DIR/errors.txt" ||
  fail "standard output on /dev/full: no report on standard error ($(cat "$E2E_RUN_DIR/errors.txt"))"
pass "standard output on /dev/full: the report on standard error"
expect_terminal_restored "standard output on /dev/full"

# --- A file-size limit of 0 is a full disk, for a new file and over an old one.
for target in NEW.SYX OLD.SYX; do
  start_app -p 'ulimit -f 0'
  [[ $target == OLD.SYX ]] && printf 'old' >"$E2E_RUN_DIR/OLD.SYX"
  save_as "${target%.SYX}"
  if [[ $target == OLD.SYX ]]; then
    wait_for_row 25 "Overwrite existing file?"
    send y
  fi
  wait_for_text "Hit any key to return to system"
  capture | grep -q '^Disk full in line 0 of module GLOWPAD  at address ' ||
    fail "$target: no Disk full report"
  pass "$target: Disk full reported"
  send z
  wait_for_exit
  expect_eq "$target: exit status of the failure" "1" "$(app_status)"
  expect_terminal_restored "$target"
  left=$(cd "$E2E_RUN_DIR" && ls -A | grep -i 'syx' || true)
  if [[ $target == OLD.SYX ]]; then
    expect_eq "$target: old file kept, no temporary file" "OLD.SYX" "$left"
    expect_eq "$target: old content intact" "old" "$(cat "$E2E_RUN_DIR/OLD.SYX")"
  else
    expect_eq "$target: no file made, no temporary file" "" "$left"
  fi
done
